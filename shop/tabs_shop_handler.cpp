/*
 * Shows one shop page at a time by switching its object on and the others off. The selection is
 * not stored: shownTab() finds it again from the pages' own active flags.
 */
#include "shop/tabs_shop_handler.h"

#include "menu/change_store_tabs_color.h"
#include "menu/menu_hooks.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"

void TabsShopHandler::OnEnable() {
    if (auto* adverts = app().service<MainMenuAdverts>()) {
        adverts->showBannerAfterAppOpen();
    }
    InitializeTabs(0);
}

void TabsShopHandler::InitializeTabs(int index) {
    for (std::size_t i = 0; i < Tabs.size(); ++i) {
        // An index that matches no page turns them all off, and shownTab() then answers -1.
        const bool on = static_cast<int>(i) == index;
        if (Tabs[i] != nullptr) {
            Tabs[i]->SetActive(on);
        }
        if (i < TabHighlighters.size() && TabHighlighters[i] != nullptr) {
            TabHighlighters[i]->SetActive(on);
        }
    }
    if (TabColors != nullptr) {
        TabColors->SetSelectectedTab(index);
    }
}

int TabsShopHandler::shownTab() const {
    for (std::size_t i = 0; i < Tabs.size(); ++i) {
        if (Tabs[i] != nullptr && Tabs[i]->activeSelf()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
