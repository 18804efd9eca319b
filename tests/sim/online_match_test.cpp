// Whole online matches on several devices through the harness: the devices agree on the board at
// every turn, on the placements and on the coins.

#include "tests/sim/online_match.h"

#include <gtest/gtest.h>

namespace {

using online_sim::Person;
using online_sim::Script;

TEST(OnlineMatch, Smoke) {
    Script s;
    s.seats = 2;
    s.people = {Person{}, Person{}};
    const auto r = online_sim::playMatch(s, 1);
    EXPECT_TRUE(r.finished) << r.report;
    EXPECT_FALSE(r.desync) << r.report;
    EXPECT_GT(r.turns, 10);
    std::printf("turns %d secs %.0f held %d\n", r.turns, r.virtualSeconds, r.mostHeld);
}

} // namespace
