/*
 * Opens the information window and fills it, either from values the caller hands over or from a
 * seat index looked up in GameManager. Both ShowPlayerInfo forms choose between the add-friend and
 * edit-profile buttons and then pass through fill, which writes the texts and works out the
 * totals. Awake keeps the scene's avatar sprite as the fallback that fill uses later. Widgets that
 * are not wired are skipped.
 */
#include "match/player_info_controller.h"

#include "core/game_manager.h"
#include "core/my_player_data.h"
#include "core/player_object.h"
#include "core/static_strings.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"

#include <cfenv>
#include <cmath>

namespace {

void setText(engine::Text* text, const std::string& value) {
    if (text != nullptr) {
        text->text = value;
    }
}

void setActive(engine::GameObject* object, bool active) {
    if (object != nullptr) {
        object->SetActive(active);
    }
}

} // namespace

void PlayerInfoController::Awake() {
    if (!StaticStrings::isFourPlayerModeEnabled) {
        if (FourPlayerWinsValue != nullptr) {
            FourPlayerWinsValue->gameObject()->SetActive(false);
        }
        setActive(FourPlayerWinsText, false);
    }
    // The scene's sprite has to be kept before fill overwrites it, so that a seat without a
    // picture can show it.
    if (avatar != nullptr) {
        defaultAvatar = avatar->sprite;
    }
}

std::string PlayerInfoController::winRate(int won, int played) {
    if (played == 0 || won == 0) {
        return "0%";
    }
    // The default rounding mode sends halves to the even neighbour: 12.5 -> 12, 37.5 -> 38.
    const double percent = static_cast<double>(won) * 100.0 / static_cast<double>(played);
    // Two wins in three games give 66.67, shown as "67%"; the guard above also keeps a zero game
    // count out of the division.
    return std::to_string(static_cast<long long>(std::nearbyint(percent))) + "%";
}

void PlayerInfoController::ShowPlayerInfo(const engine::Sprite& seatAvatar, const std::string& name,
                                          const MyPlayerData& data) {
    // This form leaves index alone, so index still names the seat last opened through the other
    // form.
    setActive(editProfileButton, false);
    setActive(addFriendButton, true);
    setActive(window != nullptr ? window : gameObject(), true);
    fill(seatAvatar, name, data);
}

void PlayerInfoController::ShowPlayerInfo(int seatIndex) {
    index = seatIndex;
    setActive(window != nullptr ? window : gameObject(), true);
    GameManager& gm = GameManager::Instance();
    // Seat 0 is the local player: the profile can be edited instead of befriended, and the data
    // comes from GameManager's own fields rather than from playerObjects.
    if (seatIndex == 0) {
        setActive(addFriendButton, false);
        setActive(editProfileButton, true);
        fill(gm.avatarMy, gm.nameMy, gm.myPlayerData);
        return;
    }
    setActive(addFriendButton, true);
    setActive(editProfileButton, false);
    if (seatIndex > 0 && seatIndex < static_cast<int>(gm.playerObjects.size())) {
        const PlayerObject& seat = *gm.playerObjects[static_cast<std::size_t>(seatIndex)];
        fill(seat.avatar, seat.name, seat.data);
    }
}

void PlayerInfoController::fill(const engine::Sprite& seatAvatar, const std::string& name,
                                const MyPlayerData& data) {
    if (avatar != nullptr) {
        avatar->sprite = seatAvatar.empty() ? defaultAvatar : seatAvatar;
    }
    setText(playername, name);
    if (!data.hasData()) {
        return; // not loaded yet: only the avatar and the name change
    }
    const int played = data.GetPlayedGamesCount();
    const int two = data.GetTwoPlayerWins();
    const int four = data.GetFourPlayerWins();
    // Games won is derived from the two win counts: 3 and 2 wins in 10 games show 5 won and "50%".
    const int won = two + four;
    setText(TotalEarningsValue, std::to_string(data.GetTotalEarnings()));
    setText(GamesPlayedValue, std::to_string(played));
    setText(CurrentMoneyValue, std::to_string(data.GetCoins()));
    setText(GamesWonValue, std::to_string(won));
    setText(WinRateValue, winRate(won, played));
    setText(TwoPlayerWinsValue, std::to_string(two));
    setText(FourPlayerWinsValue, std::to_string(four));
}
