/*
 * Checks how a profile's getters turn stored text into numbers and names, and what they fall back
 * to when the text is bad or absent. Each test enters an App scope before it builds a profile.
 */
#include "core/my_player_data.h"
#include "platform/engine/app.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

namespace {

// A profile built without a map reports -1 games played, one with an empty map reports 0, so the
// two states stay distinguishable.
TEST(MyPlayerData, ReadsWithoutAMapOrAKey) {
    engine::App app(memoryConfig());
    engine::App::Scope scope(app);
    const MyPlayerData none;
    const MyPlayerData empty(MyPlayerData::Map{});
    EXPECT_EQ(none.GetCoins(), 0);
    EXPECT_EQ(none.GetPlayedGamesCount(), -1);
    EXPECT_EQ(empty.GetCoins(), 0);
    EXPECT_EQ(empty.GetPlayedGamesCount(), 0);
    EXPECT_EQ(empty.GetPlayerName(), "Error");
    EXPECT_EQ(empty.GetEmoji(), "error");
    struct Skin {
        int (MyPlayerData::*read)() const;
        std::string_view logLine;
    };
    for (const Skin& s :
         {Skin{&MyPlayerData::GetDiceIndexKey, "Error in Dice"},
          Skin{&MyPlayerData::GetPuckIndexKey, "Error in Puck"},
          Skin{&MyPlayerData::GetSubscriptionStatusKey, "Error in SubscriptionStatusKey"}}) {
        // Cleared for each getter, so a line logged by the previous one cannot satisfy this check.
        app.console().clear();
        EXPECT_EQ((empty.*s.read)(), 0);
        EXPECT_TRUE(app.console().contains(s.logLine)) << s.logLine;
    }
}

TEST(MyPlayerData, IntegerReads) {
    engine::App app(memoryConfig());
    engine::App::Scope scope(app);
    struct Case {
        std::string text;
        int coins;
    };
    // Balances may be negative; anything but a whole decimal number reads as 0.
    for (const Case& c : std::vector<Case>{
             {"700", 700}, {"-250", -250}, {"0", 0}, {"12ab", 0}, {"", 0}, {"99999999999", 0}}) {
        // "12ab" gives 0 and not its leading 12, and 99999999999, too large for a 32-bit int,
        // gives 0 instead of a wrapped number.
        const MyPlayerData profile(MyPlayerData::Map{{"Coins", c.text}});
        EXPECT_EQ(profile.GetCoins(), c.coins) << c.text;
    }
}

} // namespace
