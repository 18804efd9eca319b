/*
 * Sells one pack: buy() checks ownership, then the balance, and only then pays, records the pack
 * and switches to the owned look. The subclass decides through owned() and record() which account
 * list the pack belongs to.
 */
#include "shop/pack_shop_item.h"

#include "core/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"
#include "shop/shop_profile.h"

void PackShopItem::buy() {
    // A second press, or a press on an item built before the pack was bought, never pays twice.
    if (owned()) {
        showOwned();
        return;
    }
    // A balance equal to the price is enough: 500 coins buy a pack priced 500.
    if (GameManager::Instance().myPlayerData.GetCoins() < price) {
        if (dialog != nullptr) {
            dialog->SetActive(true);
        }
        return;
    }
    shop::payCoins(price);
    record();
    showOwned();
}

void PackShopItem::showPriceAndOwnership() {
    if (priceText != nullptr) {
        priceText->text = shop::coinsLabel(price);
    }
    if (owned()) {
        showOwned();
    }
}

void PackShopItem::showOwned() {
    if (button != nullptr) {
        button->interactable = false;
        button->gameObject()->SetActive(false);
    }
    if (buttonText != nullptr) {
        buttonText->SetActive(true);
        if (auto* text = buttonText->getComponentInChildren<engine::Text>()) {
            text->text = "Owned";
        }
    }
}
