/*
 * Polls the profile's balance on a repeating timer and rewrites the label when the number differs.
 */
#include "shop/shop_coins_label.h"

#include "core/game_manager.h"
#include "platform/engine/ui/text.h"
#include "shop/shop_rules.h"

namespace {
constexpr float kCheckSeconds = 0.2f;
}

void ShopCoinsLabel::OnEnable() {
    refresh();
    if (!IsInvoking("Check")) {
        InvokeRepeating("Check", kCheckSeconds, kCheckSeconds, [this] { refresh(); });
    }
}

void ShopCoinsLabel::refresh() {
    const int coins = GameManager::Instance().myPlayerData.GetCoins();
    // everShown_ lets the first balance through whatever shown_ holds; without a text nothing is
    // remembered.
    if (text == nullptr || (everShown_ && coins == shown_)) {
        return;
    }
    shown_ = coins;
    everShown_ = true;
    text->text = shop::coinsLabel(coins);
}
