#pragma once
// The colour of the shop's tabs: the chosen one keeps its own colour, the others are tinted.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

#include <vector>

namespace engine {
class Image;
}

/// Colours the shop's tabs. The first tab's own colour becomes the chosen tab's colour, and the
/// first frame chooses the first tab.
class ChangeStoreTabsColor : public engine::Component {
public:
    /// The tint of every tab that is not chosen: a deep blue.
    static constexpr engine::Color kOtherColor{0.f, 0.2f, 120.f / 255.f, 1.f};

    /// The tab images, in tab order.
    std::vector<engine::Image*> tabs;
    engine::Color normalColor = engine::Color::white();
    engine::Color otherColor = kOtherColor;

    void Start() override;
    /// The tab at `index` gets normalColor, every other tab otherColor.
    void SetSelectectedTab(int index);

private:
    // Once, before any tab is recoloured: a tab may be chosen before the first frame.
    void takeNormalColor();
    bool normalTaken_ = false;
};
