#pragma once
// One account's profile as last read from the backend: key to value text, with typed reads.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// An account's profile data. The empty instance has no map at all (nothing loaded yet).
class MyPlayerData {
public:
    using Map = std::map<std::string, std::string, std::less<>>;

    /// The empty instance: no map.
    MyPlayerData() = default;
    /// A profile built from a read result.
    explicit MyPlayerData(Map values) : data(std::move(values)) {}
    /// A profile built from a read result; for the local player (`myData`) it also sets
    /// GameManager's own avatar, pawn skin and name from it, in that order.
    MyPlayerData(Map values, bool myData);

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
    /// "fb" or a built-in avatar index; "0" when missing (an account never initialised).
    std::string GetAvatarIndex() const;
    /// Bought chat packs list; empty when missing.
    std::string GetChats() const;
    /// Bought emoji packs list; "error" when missing.
    std::string GetEmoji() const;
    // Chosen skins and VIP flag; 0 with a log line when missing.
    int GetDiceIndexKey() const;
    int GetPuckIndexKey() const;
    int GetSubscriptionStatusKey() const;

    /// The last free fortune wheel spin as a tick count; a profile without one gets the current
    /// time written first.
    std::string GetLastFortuneTime();

    /// True when the bought-item list `list` holds pack `pack` (";'3'" holds 3, not 1 or 13).
    static bool ownsItem(std::string_view list, int pack);
    /// `list` with pack `pack` appended.
    static std::string withItem(std::string_view list, int pack);

    /// Changes the keys the local copy already holds (new keys show at the next full read) and
    /// writes the whole change to the own account as public data, without waiting for the
    /// answer: neither its success nor its failure is reported.
    void UpdateUserData(const Map& changes);
    /// Adds `count` coins (negative for a price): "Coins" = balance + count, written as any
    /// change is. Every reward and purchase paid in coins goes through here.
    void addCoinsRequest(int count);

    /// The profile a new account starts with, keys in this order: TotalEarnings, Chats, Emoji,
    /// Coins, AvatarIndex, GamesPlayed, TwoPlayerWins, FourPlayerWins, TitleFirstLogin,
    /// FortuneWheelLastFreeTime.
    static std::vector<std::pair<std::string, std::string>> InitialUserData(bool fb);

private:
    /// The integer under `key`, or `absent` when there is none. Text that is not a decimal
    /// integer also reads as `absent` (all writers write decimal integers).
    int intValue(std::string_view key, int absent) const;
};
