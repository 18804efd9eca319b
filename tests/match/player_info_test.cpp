// The player information window of the match screen, filled from a seat's profile.

#include "match/player_info_controller.h"
#include "match_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every number of the window is plain decimal text (the menu's coin grouping is not used here);
// the rate rounds half to the even neighbour.
TEST(PlayerInfo, ShowsASeatsProfileAsDecimalText) {
    struct Case {
        const char* earnings;
        const char* coins;
        const char* played;
        const char* twoWins;
        const char* fourWins;
        const char* shownEarnings;
        const char* shownCoins;
        const char* shownWon;
        const char* shownRate;
    };
    const Case cases[] = {
        {"12345678", "1574600", "8", "2", "1", "12345678", "1574600", "3", "38%"},
        {"999", "1000", "8", "1", "0", "999", "1000", "1", "12%"}, // 12.5 to the even side
        {"0", "0", "0", "0", "0", "0", "0", "0", "0%"},
        {"100", "250000", "1234", "0", "0", "100", "250000", "0", "0%"},
    };
    Device device(5);
    device.startMatch(2, MyGameMode::Quick, false);
    engine::GameObject* window = device.app.sceneRoot().findChild("Canvas/PlayerInfoWindow");
    ASSERT_NE(window, nullptr);
    auto& info = *window->getComponent<PlayerInfoController>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        const MyPlayerData data({{"TotalEarnings", c.earnings},
                                 {"Coins", c.coins},
                                 {"GamesPlayed", c.played},
                                 {"TwoPlayerWins", c.twoWins},
                                 {"FourPlayerWins", c.fourWins}});
        info.ShowPlayerInfo({}, "Opponent", data);
        EXPECT_TRUE(window->activeSelf());
        EXPECT_EQ(info.TotalEarningsValue->text, c.shownEarnings);
        EXPECT_EQ(info.CurrentMoneyValue->text, c.shownCoins);
        EXPECT_EQ(info.GamesPlayedValue->text, c.played);
        EXPECT_EQ(info.GamesWonValue->text, c.shownWon);
        EXPECT_EQ(info.WinRateValue->text, c.shownRate);
    }
}

} // namespace
