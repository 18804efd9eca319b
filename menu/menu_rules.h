#pragma once
// The main menu's small rules, kept apart from its components so a table of cases can check
// them: how coins are written, when the rate prompt and the menu interstitial are due, and what
// the table selector shows.

#include "core/enums.h"

#include <optional>
#include <string>
#include <string_view>

namespace menu {

/// The coin balance in groups of three digits counted from the right, one space between
/// groups: 1500 is "1 500", 0 is "0".
std::string groupedCoins(long long coins);

/// True when a menu start with the rate-prompt counter at `gamesPlayed` shows the prompt: the
/// counter is a (positive) multiple of 8 and the player has not rated yet.
bool ratePromptDue(int gamesPlayed, int gameRated);

/// True when the menu start that brought the interstitial counter to `count` shows an advert.
bool interstitialDue(int count);

/// The whole number a text holds (a sign and surrounding blanks allowed), or none when the text
/// holds anything else or a number out of range.
std::optional<int> parseWholeNumber(std::string_view text);

/// True when a balance of `coins` pays a stake of `stake`: equal is enough.
bool canPayStake(int coins, int stake);

/// The table selector's title for a seat type: "Two Players", "Four Players", "Private Room".
std::string tableTitle(MyGameType type);

/// The caption the stake buttons show for a mode; empty for Master, whose buttons keep
/// what they showed.
std::string stakeButtonCaption(MyGameMode mode);

/// Seats of a table of this type: 2 for two players, else 4 (a private room seats four).
int seatsOf(MyGameType type);

} // namespace menu
