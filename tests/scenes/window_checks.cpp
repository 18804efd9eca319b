/*
 * Checks the layout of windows on screen from one snapshot of the draw list, reporting each breach
 * as a test failure. A window is recognised by its frame picture, whose art gives the header band
 * and the body; other items are then assigned to the nearest window above them in the object tree.
 * One check looks for parts that leave their place or cover each other, the other compares the
 * empty bands between the body's rows. Texts are measured as rendered, pictures by their
 * rectangles. A separate search walks the object tree for windows, whether they are drawn or not.
 */
#include "window_checks.h"

#include "art/art.h"
#include "art/sprite_keys.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace layout {

namespace {

using engine::GameObject;
using engine::sdl::DrawItem;

/// A window on screen: the object that holds a window frame picture, and where its parts are.
struct ShownWindow {
    // The frame picture's parent, not the frame itself: the window's other parts hang below it.
    const GameObject* object = nullptr;
    Box header;
    Box content;
};

// The name alone is not enough, as rows and avatars can have a "Frame" too; the sprite tells a
// window's frame apart.
bool isWindowFrame(const DrawItem& item) {
    return item.image != nullptr && item.image->gameObject()->name == "Frame" &&
           item.image->sprite.key == art::uiKey("window");
}

/// The canvas boxes of a window's header band and body, from the frame picture's own art.
ShownWindow windowOf(const DrawItem& frame) {
    const Box box = layout::itemBox(frame);
    const art::WindowArea area = art::windowArea(box.width(), box.height());
    // The art counts pixels down from the frame's top edge, while canvas y grows upwards, hence
    // the subtraction.
    auto toCanvas = [&box](const art::PixelBox& p) {
        return Box{box.left + static_cast<float>(p.left), box.top - static_cast<float>(p.bottom),
                   box.left + static_cast<float>(p.right), box.top - static_cast<float>(p.top)};
    };
    return {frame.image->gameObject()->parent(), toCanvas(area.header), toCanvas(area.content)};
}

/// The nearest window holding `object`, or null.
const ShownWindow* owner(const std::map<const GameObject*, ShownWindow>& windows,
                         const GameObject* object) {
    // Starts at the object itself and climbs, so a part of a window nested in another belongs to
    // the inner one.
    for (const GameObject* o = object; o != nullptr; o = o->parent()) {
        auto it = windows.find(o);
        if (it != windows.end()) {
            return &it->second;
        }
    }
    return nullptr;
}

// The path for messages, without the scene root: the climb stops at the object that has no parent.
std::string pathOf(const GameObject* object) {
    std::string path = object->name;
    for (const GameObject* o = object->parent(); o != nullptr && o->parent() != nullptr;
         o = o->parent()) {
        path.insert(0, o->name + "/");
    }
    return path;
}

/// True when `inner` is `outer` or lies below it.
bool holds(const GameObject* outer, const GameObject* inner) {
    for (const GameObject* o = inner; o != nullptr; o = o->parent()) {
        if (o == outer) {
            return true;
        }
    }
    return false;
}

/// A text wholly under a later opaque picture is not seen (a button over a state line).
bool hidden(const std::vector<DrawItem>& items, std::size_t at, const Box& extent) {
    // Later items are drawn on top. A single picture has to cover the whole extent, with no slack;
    // a text covered only in part still counts as visible and can fail the overlap checks.
    for (std::size_t later = at + 1; later < items.size(); ++later) {
        const DrawItem& item = items[later];
        if (item.image != nullptr && !item.image->sprite.empty() && item.image->color.a >= 0.99f &&
            layout::inside(extent, layout::itemBox(item), 0)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Works in two passes over the same list: the first collects every window, since a part can only
// be assigned once its window is known, and the second checks each part and gathers the texts and
// buttons. The pairs are compared at the end.
void expectTidyWindows(engine::App& app, TextRuler& ruler, const std::string& screen) {
    const std::vector<DrawItem> items = engine::sdl::buildDrawList(app);
    std::map<const GameObject*, ShownWindow> windows;
    for (const DrawItem& item : items) {
        if (isWindowFrame(item)) {
            const ShownWindow w = windowOf(item);
            windows[w.object] = w;
        }
    }
    // Without this, a screen that failed to open would pass with nothing to check. It ends this
    // function only, not the calling test.
    ASSERT_FALSE(windows.empty()) << screen << ": no window on screen";
    struct Seen {
        Box extent;
        std::string path;
        const ShownWindow* window;
        const GameObject* object;
    };
    std::vector<Seen> texts;
    std::vector<Seen> buttons;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& item = items[i];
        const GameObject* object =
            item.text != nullptr ? item.text->gameObject() : item.image->gameObject();
        const ShownWindow* window = owner(windows, object);
        // Parts of the scene outside any window are not judged here.
        if (window == nullptr) {
            continue;
        }
        const std::string path = pathOf(object);
        if (item.text != nullptr) {
            if (item.text->text.empty() || item.text->color.a <= 0) {
                continue;
            }
            const Box extent = ruler.extent(item);
            // Only a title directly under the window belongs in the header band; one deeper down,
            // such as a card's, must stay in the body.
            const bool title = object->name == "Title" && object->parent() == window->object;
            const Box& room = title ? window->header : window->content;
            EXPECT_TRUE(layout::inside(extent, room))
                << screen << ": \"" << item.text->text << "\" (" << path << ") at "
                << describe(extent) << " leaves its window's " << (title ? "header " : "body ")
                << describe(room);
            // A text on a picture (a caption on a button or a tile) stays on it.
            const GameObject* holder = object->parent();
            const auto* backing =
                holder != nullptr ? holder->getComponent<engine::Image>() : nullptr;
            // A picture on the window object itself is left out: texts directly in the window are
            // held to the header or the body instead.
            if (backing != nullptr && !backing->sprite.empty() && holder != window->object) {
                for (const DrawItem& other : items) {
                    if (other.image == backing) {
                        EXPECT_TRUE(layout::inside(extent, layout::itemBox(other)))
                            << screen << ": \"" << item.text->text << "\" (" << path << ") at "
                            << describe(extent) << " runs off its picture "
                            << describe(layout::itemBox(other));
                    }
                }
            }
            // A text under a picture must still fit its room above, but it cannot visibly run into
            // anything, so it stays out of the pair checks.
            if (!hidden(items, i, extent)) {
                texts.push_back({extent, path + " \"" + item.text->text + "\"", window, object});
            }
            continue;
        }
        // The frame's own parts and the round buttons on its top corners (close, the table
        // selector's mode info) may cover the header.
        const bool framePart = object->parent() == window->object &&
                               (object->name == "Frame" || object->name == "Dim");
        const Box box = layout::itemBox(item);
        // The unturned box is used against the header, because the corners of a turning round
        // picture would sweep into the band without anything being seen there.
        const Box round = layout::roundItemBox(item);
        // A button named so in the body (a dialog's BACK) is checked like any other.
        const bool cornerButton = (object->name == "Close" || object->name == "ModeInfoButton") &&
                                  layout::overlap(round, window->header);
        if (framePart || cornerButton) {
            continue;
        }
        EXPECT_FALSE(layout::overlap(round, window->header))
            << screen << ": " << path << " at " << describe(round)
            << " reaches into the header band " << describe(window->header);
        if (object->getComponent<engine::Button>() != nullptr) {
            EXPECT_TRUE(layout::inside(box, window->content))
                << screen << ": button " << path << " at " << describe(box)
                << " touches its window's border " << describe(window->content);
            buttons.push_back({box, path, window, object});
        }
    }
    // A button over a text it does not carry covers part of it.
    for (const Seen& text : texts) {
        for (const Seen& button : buttons) {
            // A button's own caption lies below it in the tree and is meant to be covered by its
            // box.
            if (!holds(button.object, text.object) && text.window == button.window) {
                EXPECT_FALSE(layout::overlap(text.extent, button.extent))
                    << screen << ": button " << button.path << " " << describe(button.extent)
                    << " lies over " << text.path << " " << describe(text.extent);
            }
        }
    }
    // Buttons of different rows keep a clear gap, so each reads as its own; a row or a grid of
    // like tiles (siblings of one size) keeps the tighter spacing it was drawn with.
    constexpr float kButtonGap = 16;
    // Compares the branches, not always the buttons: for Row1/Buy and Row2/Buy it is the sizes of
    // Row1 and Row2 that must agree within one unit. Direct siblings are compared themselves.
    const auto likeTiles = [](const Seen& a, const Seen& b) {
        // The two children of the nearest common holder that lead to each.
        for (const GameObject* x = a.object; x != nullptr; x = x->parent()) {
            for (const GameObject* y = b.object; y != nullptr; y = y->parent()) {
                if (x != y && x->parent() != nullptr && x->parent() == y->parent()) {
                    return std::abs(x->rect.size.x - y->rect.size.x) < 1 &&
                           std::abs(x->rect.size.y - y->rect.size.y) < 1;
                }
            }
        }
        return false;
    };
    for (std::size_t a = 0; a < buttons.size(); ++a) {
        for (std::size_t b = a + 1; b < buttons.size(); ++b) {
            // Left out are buttons of different windows, which may lie over one another, a button
            // inside another, and like tiles.
            if (buttons[a].window != buttons[b].window ||
                holds(buttons[a].object, buttons[b].object) ||
                holds(buttons[b].object, buttons[a].object) || likeTiles(buttons[a], buttons[b])) {
                continue;
            }
            const Box& near = buttons[a].extent;
            // Growing one box by the gap turns the distance test into an overlap test. Buttons 10
            // apart in height fail only if they also come near sideways; with overlap's slack of
            // 0.5, a gap of 15.5 still passes.
            const Box grown{near.left - kButtonGap, near.bottom - kButtonGap,
                            near.right + kButtonGap, near.top + kButtonGap};
            EXPECT_FALSE(layout::overlap(grown, buttons[b].extent))
                << screen << ": button " << buttons[a].path << " " << describe(near)
                << " crowds button " << buttons[b].path << " " << describe(buttons[b].extent);
        }
    }
    for (std::size_t a = 0; a < texts.size(); ++a) {
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            // A dialog may cover the texts of the window behind it, so only texts of the same
            // window are compared.
            if (texts[a].window == texts[b].window) {
                EXPECT_FALSE(layout::overlap(texts[a].extent, texts[b].extent))
                    << screen << ": " << texts[a].path << " " << describe(texts[a].extent)
                    << " runs into " << texts[b].path << " " << describe(texts[b].extent);
            }
        }
    }
}

// Fails when the largest empty band of the top window's body is more than `ratio` times the
// smallest. With a ratio of 2, bands of 20, 30 and 38 pass, and 20, 30 and 45 do not.
void expectEvenBands(engine::App& app, TextRuler& ruler, const std::string& screen, float ratio) {
    const std::vector<DrawItem> items = engine::sdl::buildDrawList(app);
    const DrawItem* frame = nullptr;
    for (const DrawItem& item : items) {
        if (isWindowFrame(item)) {
            frame = &item; // the last one drawn is on top
        }
    }
    ASSERT_NE(frame, nullptr) << screen << ": no window on screen";
    const ShownWindow window = windowOf(*frame);
    // The vertical spans of the body's content, merged into rows.
    std::vector<std::pair<float, float>> spans; // top, bottom
    for (const DrawItem& item : items) {
        const GameObject* object =
            item.text != nullptr ? item.text->gameObject() : item.image->gameObject();
        // Also drops the parts of other windows, so a window behind the top one adds no rows.
        if (object == window.object || !holds(window.object, object)) {
            continue;
        }
        const bool framePart = object->parent() == window.object &&
                               (object->name == "Frame" || object->name == "Dim" ||
                                object->name == "Title" || object->name == "Close");
        if (framePart) {
            continue;
        }
        if (item.text != nullptr && (item.text->text.empty() || item.text->color.a <= 0)) {
            continue;
        }
        // A text counts with its rendered extent, as its layout rectangle may be much taller and
        // would hide an empty band.
        const Box box = item.text != nullptr ? ruler.extent(item) : layout::itemBox(item);
        if (layout::overlap(box, window.header)) {
            continue; // on the header band: not the body's
        }
        spans.emplace_back(box.top, box.bottom);
    }
    ASSERT_FALSE(spans.empty()) << screen << ": an empty window";
    // Highest top first. The merge below depends on this order, as it compares each span with the
    // last row only.
    std::ranges::sort(spans, std::greater<>{});
    std::vector<std::pair<float, float>> rows{spans.front()};
    for (const auto& [top, bottom] : spans) {
        // A span that starts above the row's bottom belongs to that row and may lengthen it. Spans
        // 100 to 60 and 80 to 50 become one row from 100 to 50; one from 40 to 20 then starts a
        // new row.
        if (top > rows.back().second) {
            rows.back().second = std::min(rows.back().second, bottom);
        } else {
            rows.emplace_back(top, bottom);
        }
    }
    // The bands run from the body's top edge to the first row, between the rows, and from the last
    // row to the bottom edge, so there is one more band than rows.
    std::vector<float> bands{window.content.top - rows.front().first};
    for (std::size_t i = 1; i < rows.size(); ++i) {
        bands.push_back(rows[i - 1].second - rows[i].first);
    }
    bands.push_back(rows.back().second - window.content.bottom);
    const auto [smallest, largest] = std::ranges::minmax(bands);
    std::string shown;
    for (float band : bands) {
        shown += " " + std::to_string(static_cast<int>(band));
    }
    // A row that touches the body's edge makes a band of 0, and then any band with height fails
    // the check.
    EXPECT_LE(largest, smallest * ratio)
        << screen << ": the empty bands of the body, top to bottom, are" << shown;
}

// Walks the whole tree below `root` and returns the parent of each window frame. It does not ask
// whether an object is active, so closed windows are found too, and the caller has to show them
// before checking their layout.
std::vector<GameObject*> windowsUnder(GameObject& root) {
    std::vector<GameObject*> found;
    for (std::size_t i = 0; i < root.childCount(); ++i) {
        GameObject* child = root.child(i);
        auto* image = child->getComponent<engine::Image>();
        if (child->name == "Frame" && image != nullptr &&
            image->sprite.key == art::uiKey("window")) {
            found.push_back(&root);
        }
        const std::vector<GameObject*> below = windowsUnder(*child);
        // Goes on below a found window as well, so windows nested in it are listed separately.
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

} // namespace layout
