/*
 * Fills one shop row from the static phrase tables, and answers and records ownership for the pack
 * index that fillData stored, so fillData has to come first.
 */
#include "shop/chat_shop_controller.h"

#include "core/game_manager.h"
#include "core/static_strings.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"
#include "shop/shop_profile.h"

void ChatShopController::fillData(int pack) {
    // A bad index leaves the row as it was. Only chatNames is measured, so the price and phrase
    // tables must be at least as long.
    if (pack < 0 || pack >= static_cast<int>(StaticStrings::chatNames.size())) {
        return;
    }
    const auto at = static_cast<std::size_t>(pack);
    index = pack;
    price = StaticStrings::chatPrices[at];
    if (chatName != nullptr) {
        chatName->text = std::string(StaticStrings::chatNames[at]);
    }
    const auto& phrases = StaticStrings::chatMessagesExtended[at];
    for (std::size_t b = 0; b < bubbles.size(); ++b) {
        engine::GameObject* bubble = bubbles[b];
        if (bubble == nullptr) {
            continue;
        }
        // The length test guards the read of phrases[b]: with four phrases, bubbles 4 and 5 are
        // hidden.
        const bool used = b < phrases.size() && !phrases[b].empty();
        bubble->SetActive(used);
        if (auto* text = bubble->getComponentInChildren<engine::Text>(); used && text != nullptr) {
            text->text = std::string(phrases[b]);
        }
    }
    showPriceAndOwnership();
}

bool ChatShopController::owned() const {
    return shop::ownsChatPack(GameManager::Instance().myPlayerData, index);
}

void ChatShopController::record() {
    shop::recordChatPack(index);
}
