/*
 * Holds the menu's decisions and wording as functions without state: callers pass in counters,
 * balances or enum values and act on the result themselves. The main menu uses them for its
 * prompts and for reading the table number, the table selector for its labels, seats and stake
 * check.
 */
#include "menu/menu_rules.h"

#include <charconv>
#include <system_error>

namespace menu {

std::string groupedCoins(long long coins) {
    const std::string digits = std::to_string(coins < 0 ? -coins : coins);
    std::string grouped = coins < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes in when the digits left, this one included, are a multiple of 3: in 12500
        // that happens at the 5, giving "12 500". The i > 0 test keeps 500 from starting with a
        // space.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ' ';
        }
        grouped += digits[i];
    }
    return grouped;
}

bool ratePromptDue(int gamesPlayed, int gameRated) {
    // Zero is also a multiple of 8, so it is ruled out separately to spare a player who has not
    // played yet.
    return gameRated == 0 && gamesPlayed > 0 && gamesPlayed % 8 == 0;
}

bool interstitialDue(int count) {
    return count % 2 == 0;
}

std::optional<int> parseWholeNumber(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // from_chars takes a minus but no plus.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        // Drops the plus only when no minus follows, so "+-5" keeps it and is rejected instead of
        // being read as -5.
        text.remove_prefix(1);
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops quietly at the first foreign character, so the end position is checked too:
    // "12a" would otherwise pass as 12. A number too large for int comes back as an error.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool canPayStake(int coins, int stake) {
    return coins >= stake;
}

std::string tableTitle(MyGameType type) {
    switch (type) {
    case MyGameType::TwoPlayer:
        return "Two Players";
    case MyGameType::FourPlayer:
        return "Four Players";
    case MyGameType::Private:
        return "Private Room";
    }
    return {};
}

std::string stakeButtonCaption(MyGameMode mode) {
    switch (mode) {
    case MyGameMode::Classic:
        return "CLASSIC MODE";
    case MyGameMode::Quick:
        return "QUICK MODE";
    case MyGameMode::Master:
        return {};
    }
    return {};
}

int seatsOf(MyGameType type) {
    return type == MyGameType::TwoPlayer ? 2 : 4;
}

} // namespace menu
