#pragma once
// The layout rules of a window, checked with GoogleTest over what a device shows.

#include "screen_geometry.h"

#include "platform/engine/app.h"

#include <string>
#include <vector>

namespace layout {

/// Over every window on screen: each text stays in the window's body (its title in the header
/// band), no two texts run into each other, no picture but the frame's own reaches into the
/// header band, and each button keeps clear of the border, of the texts it does not carry and
/// of the other buttons.
/// `screen` names the screen in failures.
void expectTidyWindows(engine::App& app, TextRuler& ruler, const std::string& screen);

/// Over the topmost window: the empty bands of its body (above its first row of content,
/// between rows, below the last) are alike, the largest at most `ratio` times the smallest, so
/// the dialog shows no hole.
void expectEvenBands(engine::App& app, TextRuler& ruler, const std::string& screen, float ratio);

/// Every window under `root`, shown or not: objects that hold a window frame picture.
std::vector<engine::GameObject*> windowsUnder(engine::GameObject& root);

/// Shows a window and every hidden object above it for as long as it lives, then hides again
/// what it showed: one window at a time, as a player opens it.
class ShownWithAncestors {
public:
    explicit ShownWithAncestors(engine::GameObject& window) {
        for (engine::GameObject* o = &window; o != nullptr; o = o->parent()) {
            if (!o->activeSelf()) {
                opened_.push_back(o);
                o->SetActive(true);
            }
        }
    }
    ~ShownWithAncestors() {
        for (engine::GameObject* o : opened_) {
            o->SetActive(false);
        }
    }
    ShownWithAncestors(const ShownWithAncestors&) = delete;
    ShownWithAncestors& operator=(const ShownWithAncestors&) = delete;

private:
    std::vector<engine::GameObject*> opened_;
};

} // namespace layout
