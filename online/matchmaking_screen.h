#pragma once
// The matchmaking screen: the own avatar, one place per opponent that fills as players arrive,
// the table label or private code, and the windows around a search.

#include "online/matchmaking_view.h"
#include "platform/engine/component.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

#include <array>
#include <functional>
#include <string>

/// Draws what the room side reports. Scene-set fields are filled by the scene builder.
class MatchmakingScreen : public engine::Component, public MatchmakingView {
public:
    static constexpr int kSlots = 3;

    /// One opponent's place.
    struct OpponentPlace {
        engine::GameObject* root = nullptr;      ///< the whole place, frame included
        engine::GameObject* avatar = nullptr;    ///< shown once the opponent is known
        engine::Image* picture = nullptr;        ///< the opponent's avatar
        engine::Text* name = nullptr;            ///< the opponent's name
        engine::GameObject* searching = nullptr; ///< progress while the place is empty
        engine::Image* progress = nullptr;       ///< the turning ring of `searching`
        engine::GameObject* invite = nullptr;    ///< invite button of a private room's creator
    };

    std::array<OpponentPlace, kSlots> places;
    engine::Image* myAvatar = nullptr;
    engine::Text* myName = nullptr;
    engine::Text* title = nullptr;
    engine::GameObject* roomCode = nullptr; ///< the private code with its share button
    engine::Text* roomCodeText = nullptr;
    engine::Text* tableLabel = nullptr;    ///< "2 PLAYERS" / "4 PLAYERS"
    engine::Button* startButton = nullptr; ///< a private room's creator starts
    engine::GameObject* cancelButton = nullptr;
    engine::GameObject* backButton = nullptr;
    engine::GameObject* failedWindow = nullptr;
    engine::GameObject* longWaitMessage = nullptr;
    /// Seconds of searching before the long-wait message shows.
    float longWaitSeconds = 20;
    /// Tells friends the private code (shown by the share and invite buttons).
    engine::Text* shareNote = nullptr;
    /// Sounds: a searching tick while places are empty, an arrival and a departure.
    std::string findingSound;
    std::string joinSound;
    std::string leftSound;
    /// A code typed in names a table with this stake; the menu checks the coins.
    std::function<void(int stake)> onPrivateTableFound;

    /// Prepares the screen for a new search or private table.
    void reset();
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    /// Plays the searching sound once.
    void playsound();
    /// Offers the private code, with the store link, through the share sheet; without one, says
    /// on the screen to pass the code on.
    void ShareCode();

    // MatchmakingView
    void showOpponent(int slot) override;
    void clearOpponent(int slot) override;
    void showRoomCode(const std::string& code) override;
    void showCancelButton() override;
    void hideBackButton() override;
    void setStartUsable(bool usable) override;
    void showFailedToJoin() override;
    void closeScreen() override;
    void startPrivateGame(int payoutCoins) override;

private:
    bool privateCreator() const;
    void play(const std::string& clip);
    void stopSearchingSound();
    float searchingFor_ = 0;
    bool holdingFrames_ = false;
};

/// A private code can be joined once the field holds 8 characters or more.
bool privateCodeComplete(const std::string& text);
