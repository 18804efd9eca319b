/*
 * Turns a list item into an emoji pack for sale, keeping the item in index and converting it to a
 * pack number where one is needed.
 */
#include "shop/emoji_shop_controller.h"

#include "art/sprite_keys.h"
#include "core/game_manager.h"
#include "core/static_strings.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "shop/shop_profile.h"

void EmojiShopController::fillData(int item) {
    const int pack = shop::emojiPackOfItem(item);
    const std::optional<int> cost = emojiPackPrice(pack);
    // Negative items need their own test, since item -1 would map to pack 0, the free one.
    if (item < 0 || !cost) {
        return;
    }
    index = item;
    price = *cost;
    if (chatName != nullptr) {
        chatName->text = "Emoji pack " + std::to_string(pack);
    }
    for (std::size_t k = 0; k < emojiImages.size(); ++k) {
        if (emojiImages[k] != nullptr) {
            emojiImages[k]->sprite = {art::emojiKey(pack, static_cast<int>(k))};
        }
    }
    showPriceAndOwnership();
}

bool EmojiShopController::owned() const {
    return shop::ownsEmojiPack(GameManager::Instance().myPlayerData, shop::emojiPackOfItem(index));
}

// Records the list item, not the pack: buying pack 3 records 2.
void EmojiShopController::record() {
    shop::recordEmojiItem(index);
}
