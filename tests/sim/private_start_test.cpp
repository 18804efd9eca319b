// A private table starts as soon as two of its devices are ready: a slower device may still be
// loading its match when the first roll, move or chat of the others reaches it. Whole devices
// through the harness: the slow one plays the same match as the others.

#include "tests/sim/online_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace private_start {

using online_sim::Person;
using online_sim::Script;

Person quick() {
    Person p;
    p.thinkMin = 0.05f;
    p.thinkMax = 0.2f;
    return p;
}

/// Hands nothing over for `seconds` after entering the room, or only once every `every` seconds.
Person slowAtStart(double seconds, double every) {
    Person p = quick();
    p.slowStartSeconds = seconds;
    p.slowStartEverySeconds = every;
    return p;
}

Script privateTable(std::vector<Person> people) {
    Script s;
    s.seats = 4;
    s.stake = 500;
    s.jitterMinMs = 20;
    s.jitterMaxMs = 120;
    s.privateTable = true;
    s.people = std::move(people);
    return s;
}

struct Case {
    const char* what;
    Script script;
    std::uint64_t seed;
};

TEST(PrivateStart, ASlowDeviceJoinsTheMatchTheOthersStarted) {
    // clang-format off
    const std::vector<Case> cases = {
        {"three seats, the last device draws a frame every 2.5 s",
         privateTable({quick(), quick(), slowAtStart(10, 2.5)}), 24},
        {"three seats, the second device draws a frame every 2 s",
         privateTable({quick(), slowAtStart(10, 2), quick()}), 22},
        {"four seats, the last two devices are slow",
         privateTable({quick(), quick(), slowAtStart(10, 2.5), slowAtStart(10, 2.8)}), 31},
        {"four seats, the creator is slow while the room fills",
         privateTable({slowAtStart(10, 2.5), quick(), quick(), quick()}), 33},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " — " + online_sim::describe(c.script, c.seed));
        const online_sim::MatchResult r = online_sim::playMatch(c.script, c.seed);
        ASSERT_TRUE(r.started) << r.report;
        EXPECT_TRUE(r.finished) << r.report;
        EXPECT_FALSE(r.desync) << r.report;
        EXPECT_GT(r.turns, 4);
        for (const online_sim::DeviceResult& d : r.devices) {
            EXPECT_FALSE(d.places.empty()) << d.id << " saw no placement";
        }
    }
}

Person leavesIntoTheStart(double seconds) {
    Person p = quick();
    p.leaveRoomAtStartSeconds = seconds;
    return p;
}

/// A drawn table made private, its second person leaving `seconds` into the start.
Script withGuestLeaving(Script s, double seconds) {
    s.privateTable = true;
    s.people[1] = leavesIntoTheStart(seconds);
    return s;
}

TEST(PrivateStart, AGuestLeavingDuringTheStartLeavesTheOthersOneMatch) {
    // clang-format off
    const std::vector<Case> cases = {
        {"three seats, a guest leaves at once", privateTable({quick(), leavesIntoTheStart(0), quick()}), 31},
        {"three seats, a guest leaves 1.5 s in", privateTable({quick(), quick(), leavesIntoTheStart(1.5)}), 32},
        {"three seats, a guest leaves just before the start",
         privateTable({quick(), leavesIntoTheStart(2.9), quick()}), 33},
        {"four seats, a guest leaves just before the start",
         privateTable({quick(), quick(), leavesIntoTheStart(2.95), quick()}), 34},
        {"three seats, the last device is away too long at the start and is dropped",
         privateTable({quick(), quick(), slowAtStart(4, 0)}), 36},
        // Slow links: the others hear the leave before the creator's start reaches them,
        // the creator only after it has sent it.
        {"three seats on slow links, a guest leaves 2.5 s in",
         withGuestLeaving(online_sim::drawScript(7, 3, 20, 300), 2.5), 7},
        // The leave reaches one device before its match is set up and another after its
        // first turn has begun.
        {"three seats on slow links, a guest leaves as the start comes",
         withGuestLeaving(online_sim::drawScript(17914293243756186232ULL, 3, 20, 300), 2.9),
         17914293243756186232ULL},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " — " + online_sim::describe(c.script, c.seed));
        const online_sim::MatchResult r = online_sim::playMatch(c.script, c.seed);
        ASSERT_TRUE(r.started) << r.report;
        EXPECT_TRUE(r.finished) << r.report;
        EXPECT_FALSE(r.desync) << r.report;
        int seats = -1;
        for (const online_sim::DeviceResult& d : r.devices) {
            SCOPED_TRACE(d.id);
            if (d.left) {
                EXPECT_EQ(d.seats, 0) << "the leaver never reaches the match";
                EXPECT_FALSE(d.inRoomAtEnd);
                EXPECT_EQ(d.coinsAfter, d.coinsBefore);
                continue;
            }
            EXPECT_FALSE(d.places.empty());
            if (seats < 0) {
                seats = d.seats;
            }
            EXPECT_EQ(d.seats, seats) << "every device that stays plays the same seats";
        }
    }
}

TEST(PrivateStart, TheCreatorLeavingDuringTheStartEndsTheRoomForEverybody) {
    for (const double at : {0.0, 1.5, 2.5}) {
        SCOPED_TRACE(at);
        const Script s = privateTable({leavesIntoTheStart(at), quick(), quick()});
        const online_sim::MatchResult r = online_sim::playMatch(s, 35);
        EXPECT_FALSE(r.started);
        for (const online_sim::DeviceResult& d : r.devices) {
            SCOPED_TRACE(d.id);
            EXPECT_EQ(d.seats, 0) << "nobody plays a match";
            EXPECT_FALSE(d.inRoomAtEnd) << "the room ends with its creator";
            EXPECT_EQ(d.coinsAfter, d.coinsBefore);
        }
    }
}

} // namespace private_start
