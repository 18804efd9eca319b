/*
 * Paints the tab at the given index in the saved colour and the rest in the tint.
 */
#include "menu/change_store_tabs_color.h"

#include "platform/engine/ui/image.h"

void ChangeStoreTabsColor::Start() {
    takeNormalColor();
    SetSelectectedTab(0);
}

void ChangeStoreTabsColor::SetSelectectedTab(int index) {
    takeNormalColor();
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (tabs[i] != nullptr) {
            tabs[i]->color = static_cast<int>(i) == index ? normalColor : otherColor;
        }
    }
}

void ChangeStoreTabsColor::takeNormalColor() {
    // After a recolouring the first tab may carry the tint, so reading it again could lose its own
    // colour.
    if (normalTaken_) {
        return;
    }
    normalTaken_ = true;
    if (!tabs.empty() && tabs.front() != nullptr) {
        normalColor = tabs.front()->color;
    }
}
