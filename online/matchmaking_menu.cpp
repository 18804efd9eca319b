/*
 * Connects the menu's buttons to the matchmaking held by the backend manager. A request first
 * checks that matchmaking exists and, where a stake is involved, that the player can pay it, and
 * then opens the screen. Start registers the screen as the matchmaking's view and OnDestroy takes
 * it back. Joining by code relies on the screen's callback to report a table while the join call
 * is still running.
 */
#include "online/matchmaking_menu.h"

#include "core/game_manager.h"
#include "core/static_strings.h"
#include "online/matchmaking_rooms.h"
#include "online/matchmaking_screen.h"
#include "online/play_fab_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ui/input_field.h"

namespace {

void setActive(engine::GameObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

} // namespace

MatchmakingRooms* MatchmakingMenu::matchmaking() {
    PlayFabManager* manager = GameManager::Instance().playfabManager;
    return manager != nullptr ? manager->matchmaking() : nullptr;
}

void MatchmakingMenu::Start() {
    if (screen == nullptr) {
        return;
    }
    screen->onPrivateTableFound = [this](int stake) { privateTableFound(stake); };
    if (MatchmakingRooms* rooms = matchmaking()) {
        rooms->view = screen;
    }
}

void MatchmakingMenu::OnDestroy() {
    // The matchmaking outlives the menu: it must not talk to a screen that is gone.
    if (MatchmakingRooms* rooms = matchmaking(); rooms != nullptr && rooms->view == screen) {
        rooms->view = nullptr;
    }
}

// Coins equal to the stake are enough: 2500 coins pass for a stake of 2500, while 2499 bring up
// the notice.
bool MatchmakingMenu::canAfford(int stake) const {
    if (GameManager::Instance().myPlayerData.GetCoins() >= stake) {
        return true;
    }
    setActive(notEnoughCoins, true);
    return false;
}

void MatchmakingMenu::openScreen(bool backButton) {
    if (screen == nullptr) {
        return;
    }
    screen->reset();
    // Over whatever window the menu shows.
    screen->gameObject()->SetAsLastSibling();
    // Set after reset(), so the caller's choice is the last word on the button.
    setActive(screen->backButton, backButton);
}

void MatchmakingMenu::playChosenTable() {
    MatchmakingRooms* rooms = matchmaking();
    if (rooms == nullptr || rooms->searching()) {
        return;
    }
    GameManager& gm = GameManager::Instance();
    // Checked before the screen opens or a room is requested, so a refusal leaves nothing to undo.
    if (!canAfford(gm.payoutCoins)) {
        return;
    }
    if (gm.type == MyGameType::Private) {
        gm.JoinedByID = false;
        openScreen(false);
        rooms->CreatePrivateRoom();
    } else {
        openScreen(true);
        rooms->JoinRoomAndStartGame();
    }
}

void MatchmakingMenu::openCodeDialog() {
    if (codeField != nullptr) {
        codeField->setText("");
    }
    setActive(codeFailed, false);
    setActive(codeDialog, true);
}

void MatchmakingMenu::joinByCode() {
    MatchmakingRooms* rooms = matchmaking();
    if (rooms == nullptr || codeField == nullptr || rooms->searching()) {
        return;
    }
    GameManager& gm = GameManager::Instance();
    gm.type = MyGameType::Private;
    gm.GameScene = "GameScene";
    // Cleared before the call and read right after it: privateTableFound sets it during
    // JoinByRoomID, and if it has not run by then, the code counts as failed.
    tableFound_ = false;
    rooms->JoinByRoomID(codeField->text(), gm.myPlayerData.GetCoins());
    if (!tableFound_) {
        setActive(codeFailed, true);
    }
}

void MatchmakingMenu::privateTableFound(int stake) {
    // Set even when the stake turns out too high, so joinByCode does not add the wrong-code
    // message to the one about coins.
    tableFound_ = true;
    setActive(codeDialog, false);
    if (!canAfford(stake)) {
        return; // nothing was joined
    }
    openScreen(false);
}

void MatchmakingMenu::cancelSearch() {
    if (MatchmakingRooms* rooms = matchmaking()) {
        // Hidden first, so the player cannot press it again while the search is being given up.
        setActive(screen != nullptr ? screen->backButton : nullptr, false);
        rooms->cancelMatching();
    }
}

void MatchmakingMenu::leaveTable() {
    if (MatchmakingRooms* rooms = matchmaking()) {
        rooms->CancelWaitingForPlayer();
    }
}

void MatchmakingMenu::startPrivate() {
    MatchmakingRooms* rooms = matchmaking();
    if (rooms != nullptr && rooms->roomOwner()) {
        if (screen != nullptr) {
            screen->setStartUsable(false); // one start
        }
        rooms->StartGame();
    }
}
