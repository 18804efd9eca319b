#pragma once
// Every key the game keeps in the device's stored settings, with its type and the value read
// when it is absent. Values stay on the device: none of them is sent to the backend.

#include "core/static_strings.h"

#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Settings;
}

namespace prefs {

/// An integer key and the value it reads as when absent.
struct IntKey {
    std::string_view key;
    int absent = 0;
};

/// A text key; an absent text key is reported as absent, never replaced by a default.
struct TextKey {
    std::string_view key;
};

// On/off settings: each stores the negation of its switch (absent or 0 on, 1 off).
inline constexpr IntKey kSounds{StaticStrings::SoundsKey, 0};
inline constexpr IntKey kVibrations{StaticStrings::VibrationsKey, 0};
inline constexpr IntKey kNotifications{StaticStrings::NotificationsKey, 0};
inline constexpr IntKey kFriendsRequests{StaticStrings::FriendsRequestesKey, 0};
inline constexpr IntKey kPrivateRoomRequests{StaticStrings::PrivateRoomKey, 0};

// Login markers.
inline constexpr TextKey kLoggedType{"LoggedType"};
inline constexpr TextKey kUniqueIdentifier{"unique_identifier"};
inline constexpr TextKey kEmailAccount{"email_account"};
/// A remembered password left by old versions in the clear; moved to the credential store once.
inline constexpr TextKey kLegacyPassword{"password"};

// Economy and skins.
inline constexpr IntKey kDiamonds{"Diamonds", 20};
inline constexpr IntKey kBoughtDice{"BoughtDice", 0}; ///< prefix; see indexedKey
inline constexpr IntKey kBoughtPuck{"BoughtPuck", 0}; ///< prefix; see indexedKey
inline constexpr IntKey kDiceIndex{"DiceIndex", 0};
inline constexpr IntKey kPuckIndex{"PuckIndex", 0};
inline constexpr IntKey kSelectedLounge{"SelectedLounge", 0};

// Counters and timers.
inline constexpr IntKey kCountForInterstitial{"CountForInterstitial", 0};
inline constexpr IntKey kCountForOnPause{"CountForOnPause", 0};
/// The rate-prompt counter (not the profile's matches played).
inline constexpr IntKey kGamesPlayed{"GamesPlayed", 1};
inline constexpr IntKey kGameRated{"GameRated", 0};
inline constexpr IntKey kMyFortuneWheel{"MyFortuneWheel", 0};
/// Tick count text; the reader substitutes the current time when absent.
inline constexpr TextKey kLastFreeTurnTimeTicks{"LastFreeTurnTimeTicks"};
inline constexpr IntKey kRewardThatCanBeCollected{"RewardThatCanBeCollected", 0}; ///< prefix, 0-3
inline constexpr IntKey kCollectedReward{"CollectedReward", 0};                   ///< prefix, 0-3
inline constexpr int kFreeRewardCount = 4;

// Daily reward calendar; see calendarKey.
inline constexpr TextKey kLastRewardTime{"LastRewardTime"};
inline constexpr IntKey kLastReward{"LastReward", 0};
inline constexpr IntKey kDebugTime{"DebugTime", 0};

/// `prefix` followed by the decimal index: ("BoughtDice", 3) gives "BoughtDice3".
std::string indexedKey(std::string_view prefix, int index);
/// A calendar key of calendar `instance`: the key itself for 0, else key + "_" + instance.
std::string calendarKey(std::string_view key, int instance);

/// The stored integer, or the key's absent value.
int read(const engine::Settings& settings, const IntKey& key);
void write(engine::Settings& settings, const IntKey& key, int value);
/// The stored text, or none when the key is absent.
std::optional<std::string> read(const engine::Settings& settings, const TextKey& key);
void write(engine::Settings& settings, const TextKey& key, std::string_view value);

/// An on/off setting: on when absent or 0.
bool isSwitchOn(const engine::Settings& settings, const IntKey& key);
/// Stores 0 for on and 1 for off; the key is never deleted.
void setSwitch(engine::Settings& settings, const IntKey& key, bool on);

} // namespace prefs
