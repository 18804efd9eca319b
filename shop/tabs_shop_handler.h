#pragma once
// The shop's tabs: one page shown at a time, with the mark on its tab.

#include "platform/engine/component.h"

#include <vector>

class ChangeStoreTabsColor;

namespace engine {
class GameObject;
}

/// Switches the shop's pages; the shop always opens on its first page.
class TabsShopHandler : public engine::Component {
public:
    std::vector<engine::GameObject*> Tabs;
    /// The mark of each tab, parallel to Tabs.
    std::vector<engine::GameObject*> TabHighlighters;
    /// Colours the chosen tab; may stay null.
    ChangeStoreTabsColor* TabColors = nullptr;

    /// Asks for the banner again after an app-open card, and opens on the first page.
    void OnEnable() override;
    /// Hides every page and mark, then shows page `index` and its mark and colours its tab.
    void InitializeTabs(int index);
    /// The page shown, or -1.
    int shownTab() const;
};
