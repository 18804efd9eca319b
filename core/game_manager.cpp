/*
 * Gives each device its own game state and clears the parts that belong to one match or turn.
 */
#include "core/game_manager.h"

#include "platform/engine/app.h"

GameManager& GameManager::Instance() {
    return engine::App::current().singleton<GameManager>();
}

// The chosen mode, table type, stake and `playerObjects` are left as they are.
void GameManager::resetAllData() {
    readyPlayersCount = 1;
    opponentsAvatars.assign(kOpponentSlots, engine::Sprite{});
    opponentsNames.assign(kOpponentSlots, std::string{});
    // Empty ids mark all slots as free again.
    opponentsIDs.assign(kOpponentSlots, std::string{});
    opponentsPawnSpriteIndex.assign(kOpponentSlots, 0);
    opponentsDiceSpriteIndex.assign(kOpponentSlots, 0);
    opponentsSubscribedStatus.assign(kOpponentSlots, 0);
    currentPlayersCount = 0;
    offlineMode = false;
    stakedLocalMatch = false;
    stopTimer = false;
    opponentDisconnected = false;
    opponentActive = true;
    gameSceneStarted = false;
    // Dropped together with the listening flag, so events kept for one match are not played into
    // the next.
    earlyMatchEvents.clear();
    matchSceneListening = false;
}

void GameManager::resetTurnVariables() {
    stopTimer = false;
}
