/*
 * Writes the whole table into GameManager and then calls the matchmaking hook. The hook takes no
 * arguments, so every field must be set before the call.
 */
#include "menu/online_table.h"

#include "core/game_manager.h"
#include "menu/menu_hooks.h"
#include "platform/engine/app.h"
#include "platform/engine/log.h"

namespace menu {

void startOnlineTable(engine::App& app, MyGameMode mode, int seats, int stake, bool privateTable) {
    GameManager& gm = GameManager::Instance();
    gm.mode = mode;
    // The private flag wins over the seat count; for other tables 2 gives TwoPlayer and anything
    // else FourPlayer.
    gm.type = privateTable ? MyGameType::Private
              : seats == 2 ? MyGameType::TwoPlayer
                           : MyGameType::FourPlayer;
    gm.payoutCoins = stake;
    gm.requiredPlayers = privateTable ? 4 : seats;
    gm.offlineMode = false;
    gm.GameScene = "GameScene";
    const MenuHooks& hooks = app.singleton<MenuHooks>();
    // GameManager keeps the new table even when this returns early.
    if (!hooks.startMatchmaking) {
        engine::logWarning("Online table: no matchmaking in this build");
        return;
    }
    hooks.startMatchmaking();
}

} // namespace menu
