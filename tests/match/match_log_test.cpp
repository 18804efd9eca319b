// The match log's clock times and time-outs, on a practice match whose local player never taps.

#include "match_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(MatchLog, ClockRunningOutIsLoggedWhenTheTurnTimeHasPassed) {
    for (int seats : {2, 3, 4}) {
        SCOPED_TRACE(std::to_string(seats) + " seats");
        Device device(60 + static_cast<std::uint64_t>(seats));
        MatchTranscript& log = match_transcript::current();
        log.recording = true;
        device.startMatch(seats, MyGameMode::Classic, false);
        const auto ranOut = [&] {
            return std::find_if(log.lines.begin(), log.lines.end(), [](const std::string& l) {
                return l.rfind("clock ran out: ", 0) == 0;
            });
        };
        ASSERT_TRUE(device.runUntil([&] { return ranOut() != log.lines.end(); }, 600));
        device.clock.advance(5); // the empty clock stays on screen: a practice turn waits
        ASSERT_EQ(log.times.size(), log.lines.size());
        EXPECT_TRUE(std::is_sorted(log.times.begin(), log.times.end()));

        const auto at = static_cast<std::size_t>(ranOut() - log.lines.begin());
        EXPECT_EQ(log.lines[at], "clock ran out: " + device.gui().myId)
            << "nobody taps for the local seat; the computer seats play in time";
        // The clock started with the local turn and ran for one turn time; the log sees it in the
        // frame that empties it, at most one clock step later.
        const std::string localTurn = "turn seat " + std::to_string(device.gui().myIndex);
        std::size_t turn = at;
        while (turn > 0 && log.lines[turn] != localTurn) {
            --turn;
        }
        ASSERT_EQ(log.lines[turn], localTurn);
        const double ran = log.times[at] - log.times[turn];
        EXPECT_GE(ran, device.gm().playerTime);
        EXPECT_LE(ran, device.gm().playerTime + device.clock.maxJump);
        EXPECT_EQ(
            std::count_if(log.lines.begin(), log.lines.end(),
                          [](const std::string& l) { return l.rfind("clock ran out", 0) == 0; }),
            1)
            << "logged once, not on every frame after";
    }
}

} // namespace
