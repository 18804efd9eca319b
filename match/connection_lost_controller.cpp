/*
 * Keeps one dialog object across scene loads and registers it in GameManager, where other code can
 * find it.
 */
#include "match/connection_lost_controller.h"

#include "core/game_manager.h"
#include "platform/engine/app.h"

void ConnectionLostController::Awake() {
    app().DontDestroyOnLoad(gameObject());
    GameManager::Instance().connectionLost = gameObject();
    if (app().device().reachability() == engine::NetworkReachability::NotReachable) {
        showDialog();
    }
}

void ConnectionLostController::showDialog() {
    if (canvas != nullptr) {
        canvas->SetActive(true);
    }
}

void ConnectionLostController::closeApp() {
    app().device().quit();
}

void ConnectionLostController::destroy() {
    GameManager& gm = GameManager::Instance();
    // Clears the shared pointer only if it still refers to this object, so a dialog registered
    // later stays reachable.
    if (gm.connectionLost == gameObject()) {
        gm.connectionLost = nullptr;
    }
    app().destroy(gameObject());
}
