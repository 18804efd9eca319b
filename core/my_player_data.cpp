#include "core/my_player_data.h"

#include "core/match_transcript.h"
#include "platform/engine/app.h"
#include "platform/net/backend_client.h"

#include "platform/engine/log.h"

#include <charconv>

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

void MyPlayerData::UpdateUserData(const Map& changes) {
    if (!data) {
        data.emplace();
    }
    for (const auto& [key, value] : changes) {
        (*data)[key] = value;
    }
    match_transcript::add([&] {
        std::string line = "profile write:";
        for (const auto& [key, value] : changes) {
            line.append(" ").append(key).append("=").append(value);
        }
        return line;
    });
    engine::App* app = engine::App::currentOrNull();
    net::BackendClient* backend = app != nullptr ? app->service<net::BackendClient>() : nullptr;
    if (backend == nullptr) {
        engine::logWarning("Update user data: no backend, the change stays on this device");
        return;
    }
    // The answer only logs, so it may outlive this record.
    backend
        ->updateUserData(
            net::UserData(changes.begin(), changes.end()), [] {},
            [](const std::string& message) {
                engine::logWarning("Update user data error: " + message);
            })
        .detach();
}
