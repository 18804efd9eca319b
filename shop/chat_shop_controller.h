#pragma once
// One phrase pack on the shop's phrase list.

#include "shop/pack_shop_item.h"

#include <array>

namespace engine {
class GameObject;
class Text;
} // namespace engine

/// A phrase pack for sale: its name, price and the phrases it brings, one per bubble.
class ChatShopController : public PackShopItem {
public:
    static constexpr int kBubbles = 6;
    std::array<engine::GameObject*, kBubbles> bubbles{};

    /// Shows phrase pack `pack`: price, name, its phrases in order (unused bubbles hidden) and
    /// the owned look when the account has it.
    void fillData(int pack);
    bool owned() const override;

protected:
    void record() override;
};
