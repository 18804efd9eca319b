#pragma once
// The shop's "Owned" page: every skin and pack the player has, rebuilt each time it is shown.

#include "platform/engine/component.h"
#include "shop/shop_rules.h"

#include <functional>
#include <vector>

namespace engine {
class GameObject;
}

/// Lists what the player owns under `list`, one row per item drawn by `drawRow`.
class OwnedItemsList : public engine::Component {
public:
    engine::GameObject* list = nullptr;
    /// Draws row `row` for `item` under `list` (the scene knows the look).
    std::function<void(engine::GameObject* list, const shop::OwnedItem& item, int row)> drawRow;

    void OnEnable() override { rebuild(); }
    void rebuild();
    /// The items of the last rebuild, in page order.
    const std::vector<shop::OwnedItem>& items() const { return items_; }

private:
    std::vector<shop::OwnedItem> items_;
};
