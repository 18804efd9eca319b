/*
 * Turns room-side reports and the shared GameManager state into what the player sees and hears
 * while a table fills. A call to reset() fixes the table size and returns the widgets, timer and
 * sound to their opening state. After that Update drives the clock, and the view calls fill or
 * empty single opponent places. Those calls read names, pictures and the player count from
 * GameManager, so the room side updates these before it calls.
 */
#include "online/matchmaking_screen.h"

#include "core/game_manager.h"
#include "core/static_strings.h"
#include "menu/my_prefs_data.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/services/share_sheet.h"

namespace {

constexpr float kFindingSoundSeconds = 0.2f;

// Widgets left unset by the scene are skipped here, so callers can pass optional pointers
// unchecked.
void setActive(engine::GameObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

/// The analytics event of the table the screen opens for (a private one also when joined by code).
const char* tableEvent(const GameManager& gm) {
    // The private check comes first because a private table also has 2 or 4 seats and would
    // otherwise be reported as a plain match. The seat count must already be set, which reset()
    // does before asking.
    if (gm.type == MyGameType::Private) {
        return "Created Private Table";
    }
    return gm.requiredPlayers == 2 ? "Started 2 Player Match" : "Started 4 Player Match";
}

} // namespace

// The room side sets JoinedByID to true when joining by code and to false when creating, so the
// game type alone cannot tell host from guest.
bool MatchmakingScreen::privateCreator() const {
    const GameManager& gm = GameManager::Instance();
    return gm.type == MyGameType::Private && !gm.JoinedByID;
}

void MatchmakingScreen::reset() {
    GameManager& gm = GameManager::Instance();
    const bool creator = privateCreator();
    // Two-player tables get 2 seats and others, private ones included, get 4, or 2 when
    // four-player mode is off. The room side uses this number to size public rooms and decide when
    // a table is full, so it must be set before a search starts.
    gm.requiredPlayers =
        gm.type == MyGameType::TwoPlayer || !StaticStrings::isFourPlayerModeEnabled ? 2 : 4;
    if (myAvatar != nullptr && !gm.avatarMy.empty()) {
        myAvatar->sprite = gm.avatarMy;
    }
    if (myName != nullptr && !gm.nameMy.empty()) {
        myName->text = gm.nameMy;
    }
    setStartUsable(false);
    if (startButton != nullptr) {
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
    setActive(shareNote != nullptr ? shareNote->gameObject() : nullptr, false);
    // Cancelling first keeps a repeated reset() from leaving an earlier tick running beside the
    // new one, or running at all for a creator, who gets none.
    stopSearchingSound();
    if (!creator) {
        InvokeRepeating("playsound", kFindingSoundSeconds, kFindingSoundSeconds,
                        [this] { playsound(); });
    }
    for (int i = 0; i < kSlots; ++i) {
        OpponentPlace& place = places[static_cast<std::size_t>(i)];
        // A two-seat table shows one opponent place.
        const bool used = i < gm.requiredPlayers - 1;
        // The local player takes one seat, so 4 seats use places 0 to 2 and 2 seats use place 0
        // alone.
        setActive(place.root, used);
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

void MatchmakingScreen::OnEnable() {
    // The rings turn every frame, and a window that idles between frames would let the short
    // background time-out of a search drop the rooms connection.
    if (!holdingFrames_) {
        // The flag pairs each +1 with one -1, so a repeated enable or disable cannot unbalance the
        // hold.
        holdingFrames_ = true;
        app().holdFrames(1);
    }
}

void MatchmakingScreen::OnDisable() {
    if (holdingFrames_) {
        holdingFrames_ = false;
        app().holdFrames(-1);
    }
}

void MatchmakingScreen::Update() {
    searchingFor_ += app().deltaTime();
    for (OpponentPlace& place : places) {
        if (place.progress != nullptr && place.searching != nullptr &&
            place.searching->activeSelf()) {
            // The angle comes from total elapsed time, not from steps per frame, so the speed does
            // not depend on frame rate: after 2 seconds it is -360.
            place.progress->gameObject()->rect.rotation = -searchingFor_ * 180.f;
        }
    }
    // Shows once the wait reaches longWaitSeconds, 20 by default, while seats are still open. A
    // private table's creator is left out, since that wait depends on invited friends.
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
    // Once someone is at the table the search can no longer be given up.
    setActive(backButton, false);
    if (place.picture != nullptr && !gm.opponentsAvatars[at].empty()) {
        place.picture->sprite = gm.opponentsAvatars[at];
    }
    if (place.name != nullptr) {
        place.name->text = gm.opponentsNames[at];
    }
    play(joinSound);
    // The room side counts the newcomer before calling, so at a 4-seat table the third opponent
    // makes this 4 >= 4 and ends the search signs.
    if (gm.currentPlayersCount >= gm.requiredPlayers) {
        setActive(longWaitMessage, false);
        stopSearchingSound();
    }
}

void MatchmakingScreen::clearOpponent(int slot) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    OpponentPlace& place = places[static_cast<std::size_t>(slot)];
    play(leftSound);
    const GameManager& gm = GameManager::Instance();
    // The leaver has already been subtracted, so a count of 1 means the player is alone again.
    // With another opponent still seated, or computer opponents on their way, the back button
    // stays hidden.
    if (gm.type != MyGameType::Private && gm.currentPlayersCount <= 1 && !gm.PlayingWithBot) {
        setActive(backButton, true);
    }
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

// Changes only whether the button can be pressed; reset() decides whether it is visible, so calls
// made for public rooms do not reveal it.
void MatchmakingScreen::setStartUsable(bool usable) {
    if (startButton == nullptr) {
        return;
    }
    startButton->interactable = usable;
    // A start that cannot be pressed yet looks it.
    if (auto* picture = startButton->gameObject()->getComponent<engine::Image>()) {
        picture->color = usable ? engine::Color::white() : engine::Color{0.55f, 0.55f, 0.55f, 1};
    }
}

void MatchmakingScreen::showFailedToJoin() {
    setActive(failedWindow, true);
}

void MatchmakingScreen::closeScreen() {
    stopSearchingSound();
    gameObject()->SetActive(false);
}

// A listed room without a stake arrives as the largest int32 value, so comparing coins with the
// stake turns it down.
void MatchmakingScreen::startPrivateGame(int payoutCoins) {
    if (onPrivateTableFound) {
        onPrivateTableFound(payoutCoins);
    }
}

void MatchmakingScreen::playsound() {
    play(findingSound);
}

void MatchmakingScreen::ShareCode() {
    const std::string& code = GameManager::Instance().privateRoomID;
    // The code stays empty until the created room has been joined, and until then there is nothing
    // to share.
    if (code.empty()) {
        return;
    }
    if (auto* sheet = app().service<services::ShareSheet>()) {
        sheet->ShareText("Share via", std::string(StaticStrings::SharePrivateLinkMessage) + " " +
                                          code + "\n\n" +
                                          std::string(StaticStrings::SharePrivateLinkMessage2) +
                                          " " + StaticStrings::StoreLink());
        return;
    }
    if (shareNote == nullptr) {
        return;
    }
    shareNote->text = "Ask your friends to join with the code " + code;
    shareNote->gameObject()->SetActive(true);
}

void MatchmakingScreen::play(const std::string& clip) {
    auto* source = gameObject()->getComponent<engine::AudioSource>();
    if (source != nullptr && !clip.empty()) {
        source->PlayOneShot(clip);
    }
}

void MatchmakingScreen::stopSearchingSound() {
    // Cancels by name, so the string must match the one given to InvokeRepeating in reset().
    CancelInvoke("playsound");
}

// Checks length alone: 7 characters fail and 8 pass, whatever they are. Whether such a room exists
// is decided by the lookup in the room list.
bool privateCodeComplete(const std::string& text) {
    return text.size() >= 8;
}
