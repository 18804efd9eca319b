#pragma once
// Every key of menu/prefs_keys.h in one table, so the tests can walk the whole key set (print
// it, read it on a fresh device, check that no two keys can ever be the same text).

#include "menu/prefs_keys.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stored_keys {

/// How a declared key becomes the keys actually stored.
enum class Shape {
    Plain,    ///< the key itself
    Switch,   ///< the key itself, holding the negation of an on/off setting
    Indexed,  ///< a prefix: prefix + n (see prefs::indexedKey)
    Calendar, ///< the key for calendar 0, key + "_" + n for the others (see prefs::calendarKey)
};

/// One declared key.
struct Row {
    std::string_view declared; ///< its name in prefs_keys.h
    std::string_view key;
    std::optional<int> absent; ///< the absent value of an integer key; none for a text key
    Shape shape;
};

#define STORED_INT_KEY(name, shape)                                                                \
    Row {                                                                                          \
#name, prefs::name.key, prefs::name.absent, Shape::shape                                   \
    }
#define STORED_TEXT_KEY(name, shape)                                                               \
    Row {                                                                                          \
#name, prefs::name.key, std::nullopt, Shape::shape                                         \
    }

/// In the order of prefs_keys.h.
inline const std::vector<Row>& all() {
    static const std::vector<Row> rows = {
        STORED_INT_KEY(kSounds, Switch),
        STORED_INT_KEY(kVibrations, Switch),
        STORED_INT_KEY(kNotifications, Switch),
        STORED_INT_KEY(kFriendsRequests, Switch),
        STORED_INT_KEY(kPrivateRoomRequests, Switch),
        STORED_TEXT_KEY(kLoggedType, Plain),
        STORED_TEXT_KEY(kUniqueIdentifier, Plain),
        STORED_TEXT_KEY(kEmailAccount, Plain),
        STORED_TEXT_KEY(kLegacyPassword, Plain),
        STORED_INT_KEY(kDiamonds, Plain),
        STORED_INT_KEY(kBoughtDice, Indexed),
        STORED_INT_KEY(kBoughtPuck, Indexed),
        STORED_INT_KEY(kDiceIndex, Plain),
        STORED_INT_KEY(kPuckIndex, Plain),
        STORED_INT_KEY(kSelectedLounge, Plain),
        STORED_INT_KEY(kCountForInterstitial, Plain),
        STORED_INT_KEY(kCountForOnPause, Plain),
        STORED_INT_KEY(kGamesPlayed, Plain),
        STORED_INT_KEY(kGameRated, Plain),
        STORED_INT_KEY(kMyFortuneWheel, Plain),
        STORED_TEXT_KEY(kLastFreeTurnTimeTicks, Plain),
        STORED_INT_KEY(kRewardThatCanBeCollected, Indexed),
        STORED_INT_KEY(kCollectedReward, Indexed),
        STORED_TEXT_KEY(kLastRewardTime, Calendar),
        STORED_INT_KEY(kLastReward, Calendar),
        STORED_INT_KEY(kDebugTime, Calendar),
    };
    return rows;
}

#undef STORED_INT_KEY
#undef STORED_TEXT_KEY

/// The stored key of `row` for index or calendar `n` (n is ignored by plain keys and switches).
inline std::string storedKey(const Row& row, int n) {
    switch (row.shape) {
    case Shape::Indexed:
        return prefs::indexedKey(row.key, n);
    case Shape::Calendar:
        return prefs::calendarKey(row.key, n);
    case Shape::Plain:
    case Shape::Switch:
        break;
    }
    return std::string(row.key);
}

} // namespace stored_keys
