#include "online/matchmaking_screen.h"

#include "core/game_manager.h"
#include "menu/my_prefs_data.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"

namespace {

void setActive(engine::GameObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

/// The analytics event of the table the screen opens for (a private one also when joined by code).
const char* tableEvent(const GameManager& gm) {
    if (gm.type == MyGameType::Private) {
        return "Created Private Table";
    }
    return gm.requiredPlayers == 2 ? "Started 2 Player Match" : "Started 4 Player Match";
}

} // namespace

bool MatchmakingScreen::privateCreator() const {
    const GameManager& gm = GameManager::Instance();
    return gm.type == MyGameType::Private && !gm.JoinedByID;
}

void MatchmakingScreen::reset() {
    const GameManager& gm = GameManager::Instance();
    const bool creator = privateCreator();
    if (startButton != nullptr) {
        startButton->interactable = false;
        startButton->gameObject()->SetActive(creator);
    }
    if (title != nullptr) {
        title->text = gm.type == MyGameType::Private ? "PRIVATE TABLE" : "FINDING PLAYERS";
    }
    setActive(roomCode, creator);
    if (roomCodeText != nullptr) {
        roomCodeText->text = "Fetching...";
    }
    if (tableLabel != nullptr) {
        tableLabel->gameObject()->SetActive(!creator);
        tableLabel->text = gm.requiredPlayers == 2 ? "2 PLAYERS" : "4 PLAYERS";
    }
    setActive(cancelButton, false);
    setActive(failedWindow, false);
    setActive(longWaitMessage, false);
    for (int i = 0; i < kSlots; ++i) {
        OpponentPlace& place = places[static_cast<std::size_t>(i)];
        // A two-seat table shows one opponent place.
        const bool used = i < gm.requiredPlayers - 1 || gm.type == MyGameType::Private;
        setActive(place.avatar, false);
        setActive(place.invite, creator && used);
        setActive(place.searching, !creator && used);
    }
    searchingFor_ = 0;
    gameObject()->SetActive(true);
    if (MyPrefsData* prefs = MyPrefsData::instance()) {
        prefs->FireBaseEventCall(tableEvent(gm));
    }
}

void MatchmakingScreen::Update() {
    searchingFor_ += app().deltaTime();
    for (OpponentPlace& place : places) {
        if (place.progress != nullptr && place.searching != nullptr &&
            place.searching->activeSelf()) {
            place.progress->gameObject()->rect.rotation = -searchingFor_ * 180.f;
        }
    }
    if (longWaitMessage != nullptr && !longWaitMessage->activeSelf() &&
        searchingFor_ >= longWaitSeconds && !privateCreator() &&
        GameManager::Instance().currentPlayersCount < GameManager::Instance().requiredPlayers) {
        longWaitMessage->SetActive(true);
    }
}

void MatchmakingScreen::showOpponent(int slot) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    const GameManager& gm = GameManager::Instance();
    const auto at = static_cast<std::size_t>(slot);
    OpponentPlace& place = places[at];
    setActive(place.invite, false);
    setActive(place.searching, false);
    setActive(place.avatar, true);
    if (place.picture != nullptr && !gm.opponentsAvatars[at].empty()) {
        place.picture->sprite = gm.opponentsAvatars[at];
    }
    if (place.name != nullptr) {
        place.name->text = gm.opponentsNames[at];
    }
    if (gm.currentPlayersCount >= gm.requiredPlayers) {
        setActive(longWaitMessage, false);
    }
}

void MatchmakingScreen::clearOpponent(int slot) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    OpponentPlace& place = places[static_cast<std::size_t>(slot)];
    setActive(place.avatar, false);
    setActive(place.invite, privateCreator());
    setActive(place.searching, !privateCreator());
}

void MatchmakingScreen::showRoomCode(const std::string& code) {
    setActive(roomCode, true);
    if (roomCodeText != nullptr) {
        roomCodeText->text = code;
    }
}

void MatchmakingScreen::showCancelButton() {
    if (GameManager::Instance().type == MyGameType::Private) {
        setActive(cancelButton, true);
    }
}

void MatchmakingScreen::hideBackButton() {
    setActive(backButton, false);
}

void MatchmakingScreen::setStartUsable(bool usable) {
    if (startButton != nullptr) {
        startButton->interactable = usable;
    }
}

void MatchmakingScreen::showFailedToJoin() {
    setActive(failedWindow, true);
}

void MatchmakingScreen::closeScreen() {
    gameObject()->SetActive(false);
}

bool privateCodeComplete(const std::string& text) {
    return text.size() >= 8;
}
