/*
 * Checks the rules behind the rewards as plain functions: the wheel's angles, draws, spin and
 * countdown, the daily calendar with its stored time text, and the coin ladder. No app or device
 * is built. Time is passed in as a tick count, so a case can sit one tick either side of a limit.
 * A tick is the seventh decimal of a second, the last digit of the stored text. The random
 * generators use fixed seeds, so a failure repeats on the next run.
 */
#include "core/tick_count.h"
#include "platform/engine/random.h"
#include "rewards/daily_reward_rules.h"
#include "rewards/fortune_wheel_rules.h"
#include "rewards/free_reward_ladder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace rewards;

constexpr std::int64_t kSecond = ticks::kTicksPerSecond;
constexpr std::int64_t kHour = kTicksPerHour;
// 2024-03-01T18:05:09 local.
const std::int64_t kClaim = *parseIsoText("2024-03-01T18:05:09.0000000");

// A sector's stop is its far edge, (j + 1) * (360 / count), and the final angle adds five whole
// turns: sector 0 of 4 stops at 90 and ends at 90 + 1800 = 1890.
TEST(FortuneWheelRules, FourEqualSectorsStopAndEndAngles) {
    const std::array<int, 4> stops = {90, 180, 270, 360};
    const std::array<float, 4> finals = {1890, 1980, 2070, 2160};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(stopAngle(j, 4), stops[static_cast<std::size_t>(j)]);
        EXPECT_FLOAT_EQ(finalAngle(j, 4), finals[static_cast<std::size_t>(j)]);
    }
    // Sector counts that do not divide 360 use the whole-number step.
    EXPECT_EQ(stopAngle(0, 7), 51);
    // The step is 360 / 7 = 51 in whole numbers, so the last sector ends at 7 * 51 = 357 and not
    // at 360.
    EXPECT_EQ(stopAngle(6, 7), 357);
}

// Tickets count from 1, and a ticket belongs to the first sector whose running sum reaches it. The
// sums here are 10, 10, 40 and 100, so ticket 10 is still sector 0, while 11 passes over the zero
// weight to sector 2.
TEST(FortuneWheelRules, TicketsMapToRunningSums) {
    const std::vector<int> weights = {10, 0, 30, 60};
    struct Case {
        int ticket;
        int sector;
    };
    for (const Case c :
         {Case{1, 0}, Case{10, 0}, Case{11, 2}, Case{40, 2}, Case{41, 3}, Case{100, 3}}) {
        EXPECT_EQ(sectorOfTicket(weights, c.ticket), c.sector) << c.ticket;
    }
    // A zero weight at the start is skipped too.
    EXPECT_EQ(sectorOfTicket(std::vector<int>{0, 5}, 1), 1);
    engine::Random random(1);
    // With no weight at all there is nothing to draw, and the answer is -1. Callers must check for
    // it before they use the result as an index.
    EXPECT_EQ(drawSector(std::vector<int>{0, 0, 0}, random), -1);
}

TEST(FortuneWheelRules, DrawFollowsWeightsAndNeverPicksZero) {
    engine::Random random(42);
    const std::vector<int> equal = {100, 100, 100, 100};
    std::array<int, 4> hits{};
    constexpr int kDraws = 40000;
    for (int i = 0; i < kDraws; ++i) {
        ++hits[static_cast<std::size_t>(drawSector(equal, random))];
    }
    for (int h : hits) {
        // Each sector expects 10000 of the 40000 draws and may be off by 1000.
        EXPECT_NEAR(h, kDraws / 4.0, kDraws / 40.0);
    }
    const std::vector<int> withZero = {100, 0, 100, 0};
    for (int i = 0; i < 5000; ++i) {
        const int s = drawSector(withZero, random);
        EXPECT_TRUE(s == 0 || s == 2) << s;
    }
}

// The spin takes 4 seconds. Halfway it stands midway between the angles, (30 + 1890) / 2 = 960,
// and past the end it holds the final angle.
TEST(FortuneWheelRules, SpinCurveStartsAndStopsSlowly) {
    EXPECT_FLOAT_EQ(spinAngle(30, 1890, 0), 30);
    EXPECT_FLOAT_EQ(spinAngle(30, 1890, 2), 960);
    EXPECT_FLOAT_EQ(spinAngle(30, 1890, 4), 1890);
    EXPECT_FLOAT_EQ(spinAngle(30, 1890, 9), 1890);
    // The first and last tenth of a second move far less than the middle one.
    const float start = spinAngle(0, 1800, 0.1f) - spinAngle(0, 1800, 0);
    const float middle = spinAngle(0, 1800, 2.05f) - spinAngle(0, 1800, 1.95f);
    const float end = spinAngle(0, 1800, 4) - spinAngle(0, 1800, 3.9f);
    // The factor of 50 asks for a strong ease: a curve of 3x² - 2x³ would move about 3.3 degrees
    // in the first tenth against 67.5 in the middle one, and fail.
    EXPECT_LT(start, middle / 50);
    EXPECT_LT(end, middle / 50);
}

// The countdown drops fractions of a second and is ready once no whole second is left, so up to a
// second before `due`. At 9 s less a tick, one second and a tick remain and it still waits; two
// ticks later it is ready.
TEST(FortuneWheelRules, CountdownComponentsAndText) {
    const std::int64_t due = 1000 * kSecond + cooldownTicks(0, 0, 10);
    struct Case {
        std::int64_t now;
        const char* text;
        bool ready;
    };
    const std::int64_t start = 1000 * kSecond;
    for (const Case c : {Case{start + kSecond / 50, "00:00:09", false},
                         Case{start + 9 * kSecond - 1, "00:00:01", false},
                         Case{start + 9 * kSecond + 1, "00:00:00", true},
                         Case{start + 11 * kSecond, "00:00:-1", true}}) {
        const Countdown left = countdown(due, c.now);
        EXPECT_EQ(left.ready(), c.ready) << c.text;
        // For a ready case the text only labels a failure; it is not compared.
        if (!c.ready) {
            EXPECT_EQ(clockText(left.hours, left.minutes, left.seconds), c.text);
        }
    }
    // Whole days are not counted.
    const Countdown longOne = countdown(cooldownTicks(25, 2, 3), 0);
    EXPECT_EQ(clockText(longOne.hours, longOne.minutes, longOne.seconds), "01:02:03");
}

// The count runs for half a second and drops fractions: from 1000 to 1003 at 0.49 s it has gained
// 2.94 and shows 1002. From 0.5 s on it must give the target itself.
TEST(FortuneWheelRules, CounterEndsOnTheExactValue) {
    struct Case {
        int previous;
        int current;
        float t;
        int shown;
    };
    for (const Case c :
         {Case{1000, 700, 0, 1000}, Case{1000, 700, 0.25f, 850}, Case{1000, 1250, 0.1f, 1050},
          Case{1000, 1003, 0.49f, 1002}, Case{1000, 1003, 0.5f, 1003}, Case{1000, 700, 3, 700}}) {
        EXPECT_EQ(counterValue(c.previous, c.current, c.t), c.shown) << c.t;
    }
}

TEST(DailyRewardRules, AvailabilityAfterAClaim) {
    struct Case {
        const char* what = "";
        int lastReward = 0;
        std::int64_t after = 0;
        bool resetPrize = false;
        // The day that can be claimed now, 0 for none, then the last day claimed.
        CalendarState expected;
    };
    // The next day opens at exactly 24 h and lasts until just before 48 h. A gap of 25 h backwards
    // opens it as well.
    const Case cases[] = {
        {"just claimed", 3, 0, true, {0, 3}},
        {"23:59 later", 3, 24 * kHour - kSecond, true, {0, 3}},
        {"24 h later", 3, 24 * kHour, true, {4, 3}},
        {"47:59 later", 3, 48 * kHour - kSecond, true, {4, 3}},
        {"48 h later resets", 3, 48 * kHour, true, {1, 0}},
        {"48 h later without reset", 3, 48 * kHour, false, {0, 3}},
        {"cycle complete", 7, 30 * kHour, true, {1, 0}},
        {"cycle complete, long gap", 7, 72 * kHour, true, {1, 0}},
        {"clock set back a day", 3, -25 * kHour, true, {4, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkRewards(c.lastReward, kClaim, kClaim + c.after, 0, 7, c.resetPrize),
                  c.expected)
            << c.what;
    }
    // Without a stored claim the first day is open at once.
    EXPECT_EQ(checkRewards(0, std::nullopt, kClaim, 0, 7, true), (CalendarState{1, 0}));
    // The debug offset counts as time passed.
    EXPECT_EQ(checkRewards(2, kClaim, kClaim + kHour, 23, 7, true), (CalendarState{3, 2}));
}

// The text drops fractions, so a single tick after the claim already shows 23:59:59. Debug hours
// shorten the wait: one hour passed and two added leave 21 h less a tick, shown as 20:59:59.
TEST(DailyRewardRules, ComeBackCountdown) {
    struct Case {
        std::int64_t after;
        int debugHours;
        const char* text;
    };
    for (const Case c :
         {Case{0, 0, "Come back in 23:59:59 for your next reward"},
          Case{kSecond, 0, "Come back in 23:59:58 for your next reward"},
          Case{23 * kHour + 59 * 60 * kSecond, 0, "Come back in 00:00:59 for your next reward"},
          Case{kHour, 2, "Come back in 20:59:59 for your next reward"}}) {
        // A tick of the claim's second has passed, as a frame always has.
        const std::int64_t left = timeLeft(kClaim, kClaim + c.after + 1, c.debugHours);
        EXPECT_EQ(comeBackText(left), c.text);
    }
    // Nothing is left at exactly 24 h, the same moment at which checkRewards opens the next day.
    EXPECT_LE(timeLeft(kClaim, kClaim + 24 * kHour, 0), 0);
}

TEST(DailyRewardRules, StoredTimeText) {
    EXPECT_EQ(isoText(kClaim), "2024-03-01T18:05:09.0000000");
    const std::int64_t withFraction = kClaim + 1234567;
    EXPECT_EQ(isoText(withFraction), "2024-03-01T18:05:09.1234567");
    EXPECT_EQ(parseIsoText("2024-03-01T18:05:09.1234567"), withFraction);
    // The zone suffix does not shift the result: the stored text stands for local time as written.
    EXPECT_EQ(parseIsoText("2024-03-01T18:05:09.1234567+02:00"), withFraction);
    EXPECT_EQ(parseIsoText("2024-03-01T18:05:09"), kClaim);
    // Leap day and the turn of a year.
    const std::int64_t leap = *parseIsoText("2024-02-29T23:59:59.9999999");
    EXPECT_EQ(isoText(leap + 1), "2024-03-01T00:00:00.0000000");
    EXPECT_EQ(isoText(*parseIsoText("2025-12-31T23:00:00") + kHour), "2026-01-01T00:00:00.0000000");
    for (const char* bad :
         {"", "yesterday", "2024-13-01T00:00:00", "2023-02-29T00:00:00", "2024-03-01T25:00:00"}) {
        // A value out of range gives no result instead of rolling over into the next month or day.
        EXPECT_FALSE(parseIsoText(bad).has_value()) << bad;
    }
}

// Only the exact amount of a step finds its slot; 300, between two steps, gives -1 like zero and
// negative amounts.
TEST(FreeRewardLadder, AmountsToSlots) {
    struct Case {
        int coins;
        int slot;
    };
    for (const Case c : {Case{200, 0}, Case{500, 1}, Case{750, 2}, Case{1000, 3}, Case{0, -1},
                         Case{300, -1}, Case{-200, -1}}) {
        EXPECT_EQ(ladderSlotOf(c.coins), c.slot) << c.coins;
    }
}

} // namespace
