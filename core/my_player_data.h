#pragma once
// One account's profile as last read from the backend: key to value text, with typed reads.

#include <map>
#include <optional>
#include <string>
#include <string_view>

/// An account's profile data. The empty instance has no map at all (nothing loaded yet).
class MyPlayerData {
public:
    using Map = std::map<std::string, std::string, std::less<>>;

    /// The empty instance: no map.
    MyPlayerData() = default;
    /// A profile built from a read result.
    explicit MyPlayerData(Map values) : data(std::move(values)) {}

    // Keys of the profile in the backend.
    static constexpr std::string_view TitleFirstLoginKey = "TitleFirstLogin";
    static constexpr std::string_view TotalEarningsKey = "TotalEarnings";
    static constexpr std::string_view GamesPlayedKey = "GamesPlayed";
    static constexpr std::string_view TwoPlayerWinsKey = "TwoPlayerWins";
    static constexpr std::string_view FourPlayerWinsKey = "FourPlayerWins";
    static constexpr std::string_view PlayerName = "PlayerName";
    static constexpr std::string_view CoinsKey = "Coins";
    static constexpr std::string_view ChatsKey = "Chats";
    static constexpr std::string_view EmojiKey = "Emoji";
    static constexpr std::string_view AvatarIndexKey = "AvatarIndex";
    static constexpr std::string_view FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";
    static constexpr std::string_view DiceIndexKey = "DiceIndexKey";
    static constexpr std::string_view PuckIndexKey = "PuckIndexKey";
    static constexpr std::string_view SubscriptionStatusKey = "SubscriptionStatusKey";

    /// The cached profile; empty optional until a profile has been read.
    std::optional<Map> data;

    bool hasData() const { return data.has_value(); }
    /// The value under `key`, if there is a map and it holds the key.
    std::optional<std::string> value(std::string_view key) const;

    /// Coin balance; 0 without a map or key.
    int GetCoins() const;
    /// Matches played; -1 without a map, 0 without the key.
    int GetPlayedGamesCount() const;
    // Statistics; 0 when missing (every initialised account has them).
    int GetTotalEarnings() const;
    int GetTwoPlayerWins() const;
    int GetFourPlayerWins() const;
    /// Display name; "Error" when missing.
    std::string GetPlayerName() const;
    /// "fb" or a built-in avatar index; "0" when missing.
    std::string GetAvatarIndex() const;
    /// Bought chat packs list; empty when missing.
    std::string GetChats() const;
    /// Bought emoji packs list; "error" when missing.
    std::string GetEmoji() const;
    // Chosen skins and VIP flag; 0 with a log line when missing.
    int GetDiceIndexKey() const;
    int GetPuckIndexKey() const;
    int GetSubscriptionStatusKey() const;

    /// Changes the local copy at once and writes the change to the own account in the backend
    /// without waiting for the answer (a failed write is logged, not repeated).
    void UpdateUserData(const Map& changes);

private:
    /// The integer under `key`, or `absent` when there is none. Text that is not a decimal
    /// integer also reads as `absent` (all writers write decimal integers).
    int intValue(std::string_view key, int absent) const;
};
