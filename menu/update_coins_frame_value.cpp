/*
 * Polls the balance on a repeating timer and touches the label only when the number has changed.
 */
#include "menu/update_coins_frame_value.h"

#include "core/game_manager.h"
#include "menu/menu_rules.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"

void UpdateCoinsFrameValue::Start() {
    text_ = gameObject()->getComponent<engine::Text>();
    InvokeRepeating("Check", kCheckSeconds, kCheckSeconds, [this] { check(); });
}

void UpdateCoinsFrameValue::check() {
    const int coins = GameManager::Instance().myPlayerData.GetCoins();
    // Without shown_ a first balance of 0 would equal the initial currentValue and never be
    // written.
    if (shown_ && coins == currentValue) {
        return;
    }
    shown_ = true;
    currentValue = coins;
    if (text_ != nullptr) {
        text_->text = menu::groupedCoins(coins);
    }
}
