#pragma once
// One emoji pack on the shop's emoji list.

#include "shop/pack_shop_item.h"

#include <vector>

namespace engine {
class Image;
}

/// An emoji pack for sale. List item i sells pack i + 1 (pack 0 is free) and the account's
/// list stores i.
class EmojiShopController : public PackShopItem {
public:
    /// The pictures of the pack's emoji, one per emoji of a pack.
    std::vector<engine::Image*> emojiImages;

    /// Shows list item `item`: pack item + 1 with its price, its emoji and the owned look.
    void fillData(int item);
    bool owned() const override;

protected:
    void record() override;
};
