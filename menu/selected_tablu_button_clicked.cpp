/*
 * Turns a press on a table button into one of three starts, tried in order: a friend's challenge,
 * a local match, then matchmaking. The fee check comes before all of them. The choice travels
 * through GameManager, whose fields are filled before the hook or scene load that follows. An
 * unset hook is skipped, replaced by a scene load or logged, depending on the branch.
 */
#include "menu/selected_tablu_button_clicked.h"

#include "core/game_manager.h"
#include "menu/init_menu_script.h"
#include "menu/menu_hooks.h"
#include "menu/menu_rules.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ref.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/ui/button.h"

#include <string>

void SelectedTabluButtonClicked::Start() {
    if (auto* button = gameObject()->getComponent<engine::Button>()) {
        button->onClick.RemoveAllListeners();
        // The button may outlive this component.
        button->onClick.AddListener([self = engine::Ref<SelectedTabluButtonClicked>(this)] {
            if (SelectedTabluButtonClicked* table = self.get()) {
                table->startGame();
            }
        });
    }
}

void SelectedTabluButtonClicked::startGame() {
    GameManager& gm = GameManager::Instance();
    const MenuHooks& hooks = app().singleton<MenuHooks>();
    gm.GameScene = "GameScene";
    gm.requiredPlayers = tableNumber;
    if (!menu::canPayStake(gm.myPlayerData.GetCoins(), fee)) {
        if (engine::GameObject* dialog = gm.dialog.get()) {
            dialog->SetActive(true);
        }
        return;
    }
    if (gm.inviteFriendActivated) {
        gm.tableNumber = tableNumber;
        gm.payoutCoins = fee;
        if (InitMenuScript* menu = InitMenuScript::instance()) {
            menu->backToMenuFromTableSelect();
        }
        // The challenge text is the fee, then the seats: a fee of 500 at a table of 4 goes out as
        // "500;4".
        if (hooks.challengeFriend) {
            hooks.challengeFriend(gm.challengedFriendID,
                                  std::to_string(fee) + ";" + std::to_string(tableNumber));
        }
        return;
    }
    if (gm.offlineMode) {
        // This branch leaves gm.tableNumber alone: the hook gets the seats as an argument, and
        // without a hook they are only in requiredPlayers.
        gm.payoutCoins = fee;
        // A second press while the match is being set up must not start a second one.
        if (!gm.gameSceneStarted) {
            gm.gameSceneStarted = true;
            if (hooks.startLocalMatch) {
                hooks.startLocalMatch(tableNumber, gm.mode);
            } else {
                app().scenes().LoadScene(gm.GameScene);
            }
        }
        return;
    }
    // startMatchmaking takes no arguments, so the seats and the fee must be in GameManager before
    // the call.
    gm.tableNumber = tableNumber;
    gm.payoutCoins = fee;
    if (!hooks.startMatchmaking) {
        engine::logWarning("Table list: no matchmaking in this build");
        return;
    }
    hooks.startMatchmaking();
}
