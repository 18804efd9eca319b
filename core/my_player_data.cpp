/*
 * Wraps a player's profile, a map of text values, with typed getters and a write path. Getters go
 * through value and intValue, which supply a default when the record has no data or lacks the key.
 * Changes go through UpdateUserData, which updates the cached copy, logs the write and passes it
 * to the backend without waiting for an answer. Building the record for the local player also
 * copies the avatar, name and pawn skin into GameManager.
 */
#include "core/my_player_data.h"

#include "core/game_manager.h"
#include "core/match_transcript.h"
#include "core/static_strings.h"
#include "core/tick_count.h"
#include "platform/engine/app.h"
#include "platform/net/backend_client.h"

#include "platform/engine/log.h"

#include <charconv>

// With `myData` set, the picture is taken from GameManager at this moment, so `facebookAvatar` and
// `avatars` must be filled beforehand. Other players' records leave GameManager untouched.
MyPlayerData::MyPlayerData(Map values, bool myData) : data(std::move(values)) {
    if (!myData) {
        return;
    }
    GameManager& gm = GameManager::Instance();
    const std::string avatar = GetAvatarIndex();
    if (avatar == "fb") {
        gm.avatarMy = gm.facebookAvatar;
    } else {
        int index = 0;
        // Text that does not start with a number leaves `index` at 0 and so picks the first
        // avatar. An index beyond the list keeps the previous picture.
        std::from_chars(avatar.data(), avatar.data() + avatar.size(), index);
        if (index >= 0 && static_cast<std::size_t>(index) < gm.avatars.size()) {
            gm.avatarMy = gm.avatars[static_cast<std::size_t>(index)];
        }
    }
    gm.opponentsPawnSpriteIndexMy = GetPuckIndexKey();
    gm.nameMy = GetPlayerName();
}

std::optional<std::string> MyPlayerData::value(std::string_view key) const {
    if (!data) {
        return std::nullopt;
    }
    auto it = data->find(key);
    if (it == data->end()) {
        return std::nullopt;
    }
    return it->second;
}

int MyPlayerData::intValue(std::string_view key, int absent) const {
    const auto text = value(key);
    if (!text) {
        return absent;
    }
    int parsed = 0;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, parsed);
    // The whole text must be a number that fits an int. "12a" stops before the end, and empty or
    // too large text sets an error; each gives `absent` and a warning.
    if (ec != std::errc{} || ptr != end) {
        engine::logWarning("Profile value of " + std::string(key) + " is not a number");
        return absent;
    }
    return parsed;
}

int MyPlayerData::GetCoins() const {
    return intValue(CoinsKey, 0);
}

int MyPlayerData::GetPlayedGamesCount() const {
    // -1 tells a record without any data from a player who has played no games.
    return data ? intValue(GamesPlayedKey, 0) : -1;
}

int MyPlayerData::GetTotalEarnings() const {
    return intValue(TotalEarningsKey, 0);
}
int MyPlayerData::GetTwoPlayerWins() const {
    return intValue(TwoPlayerWinsKey, 0);
}
int MyPlayerData::GetFourPlayerWins() const {
    return intValue(FourPlayerWinsKey, 0);
}

std::string MyPlayerData::GetPlayerName() const {
    return value(PlayerName).value_or("Error");
}
std::string MyPlayerData::GetAvatarIndex() const {
    return value(AvatarIndexKey).value_or("0");
}
std::string MyPlayerData::GetChats() const {
    return value(ChatsKey).value_or("");
}
std::string MyPlayerData::GetEmoji() const {
    return value(EmojiKey).value_or("error");
}

int MyPlayerData::GetDiceIndexKey() const {
    // A missing key is logged apart from a malformed value, which intValue reports itself.
    if (!value(DiceIndexKey)) {
        engine::logInfo("Error in Dice");
        return 0;
    }
    return intValue(DiceIndexKey, 0);
}

int MyPlayerData::GetPuckIndexKey() const {
    if (!value(PuckIndexKey)) {
        engine::logInfo("Error in Puck");
        return 0;
    }
    return intValue(PuckIndexKey, 0);
}

int MyPlayerData::GetSubscriptionStatusKey() const {
    if (!value(SubscriptionStatusKey)) {
        engine::logInfo("Error in SubscriptionStatusKey");
        return 0;
    }
    return intValue(SubscriptionStatusKey, 0);
}

// This getter can write: when no time is stored, it returns the current time and also sends it to
// the profile.
std::string MyPlayerData::GetLastFortuneTime() {
    if (auto stored = value(FortuneWheelLastFreeKey)) {
        return *stored;
    }
    std::string now = ticks::nowTickText();
    // Written as any change is: the cache learns it only if it already had the key.
    UpdateUserData({{std::string(FortuneWheelLastFreeKey), now}});
    return now;
}

bool MyPlayerData::ownsItem(std::string_view list, int pack) {
    // The quotes are part of the search, so pack 1 is not found inside '12'.
    return list.find("'" + std::to_string(pack) + "'") != std::string_view::npos;
}

std::string MyPlayerData::withItem(std::string_view list, int pack) {
    // Each entry brings its own leading separator, so an empty list becomes ;'3' and adding pack 5
    // gives ;'3';'5'.
    return std::string(list) + ";'" + std::to_string(pack) + "'";
}

// Values replace the old ones, so callers pass finished totals. The cache is changed first, which
// lets a following getter on this record see the new value before the backend has answered.
void MyPlayerData::UpdateUserData(const Map& changes) {
    if (data) {
        for (const auto& [key, value] : changes) {
            if (auto it = data->find(key); it != data->end()) {
                it->second = value;
            }
        }
    }
    match_transcript::add([&] {
        std::string line = "profile write:";
        for (const auto& [key, value] : changes) {
            line.append(" ").append(key).append("=").append(value);
        }
        return line;
    });
    // Without an app or a backend the cache and the transcript have already taken the change; only
    // the sending is skipped.
    engine::App* app = engine::App::currentOrNull();
    net::BackendClient* backend = app != nullptr ? app->service<net::BackendClient>() : nullptr;
    if (backend == nullptr) {
        engine::logWarning("Update user data: no backend, the change stays on this device");
        return;
    }
    // Fire and forget: the answer reaches nothing, so it may outlive this record.
    backend
        ->updateUserData(
            net::UserData(changes.begin(), changes.end()), [] {}, [](const std::string&) {})
        .detach();
}

// A negative count takes coins away: 500 coins and -200 write 300. The sum starts from the cached
// balance, and a missing balance counts as 0.
void MyPlayerData::addCoinsRequest(int count) {
    UpdateUserData({{std::string(CoinsKey), std::to_string(GetCoins() + count)}});
}

// All values are text, as the getters expect. The flag selects the starting coins and the avatar;
// "fb" is the mark that makes the constructor use the Facebook picture, while "0" picks the first
// built-in one.
std::vector<std::pair<std::string, std::string>> MyPlayerData::InitialUserData(bool fb) {
    return {
        {std::string(TotalEarningsKey), "0"},
        {std::string(ChatsKey), ""},
        {std::string(EmojiKey), ""},
        {std::string(CoinsKey), std::to_string(fb ? StaticStrings::initCoinsCountFacebook
                                                  : StaticStrings::initCoinsCountGuest)},
        {std::string(AvatarIndexKey), fb ? "fb" : "0"},
        {std::string(GamesPlayedKey), "0"},
        {std::string(TwoPlayerWinsKey), "0"},
        {std::string(FourPlayerWinsKey), "0"},
        {std::string(TitleFirstLoginKey), "1"},
        {std::string(FortuneWheelLastFreeKey), ticks::nowTickText()},
    };
}
