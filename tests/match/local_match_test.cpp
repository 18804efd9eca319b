/*
 * Plays autoplayed practice matches with two and four seats, in three modes, until the finish
 * window opens.
 */
#include "match_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalMatch, AutoplayReachesResultWindow) {
    for (int seats : {2, 4}) {
        for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
            // The seed depends on the seats: 13 for two, 15 for four.
            Device device(11 + seats);
            device.startMatch(seats, mode, true);
            ASSERT_NE(GameGUIController::Instance(), nullptr);
            const bool finished =
                device.runUntil([&] { return device.gui().FinishWindowActive; }, 20000);
            EXPECT_TRUE(finished) << seats << " seats, mode " << static_cast<int>(mode);
        }
    }
}

} // namespace
