/*
 * Pays gems into the stored balance and wraps payouts so that they cannot repeat; the two text
 * helpers only format.
 */
#include "rewards/coin_credit.h"

#include "core/game_manager.h"
#include "menu/init_menu_script.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"

#include <memory>

namespace rewards {

void addGems(engine::App& app, int count) {
    prefs::write(app.settings(), prefs::kDiamonds,
                 prefs::read(app.settings(), prefs::kDiamonds) + count);
    if (InitMenuScript* menu = GameManager::Instance().initMenuScript.get()) {
        menu->UpdateDiamondData();
    }
}

std::function<void()> once(std::function<void()> grant) {
    // Copies of the returned function share this one grant, so calling any copy uses it up for
    // all.
    auto pending = std::make_shared<std::function<void()>>(std::move(grant));
    return [pending] {
        if (*pending) {
            // The grant is taken out before it runs, so a call made from inside it finds nothing
            // and does not pay again.
            auto run = std::move(*pending);
            *pending = nullptr;
            run();
        }
    };
}

std::string coinsText(int amount) {
    return "+" + std::to_string(amount) + " Coins";
}

std::string gemsText(int amount) {
    return "+" + std::to_string(amount) + " Gems";
}

} // namespace rewards
