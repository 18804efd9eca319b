// The simulator's matches: each one replays alone from its printed seed, and a staked match
// without a room charges the stake and pays the prizes into the local profile.

#include "tools/sim/match_runner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Filled by position in braces, so the field order is part of its use: {2, MyGameMode::Quick, 500}
// is two seats, quick rules, a stake of 500.
struct MatchSetup {
    int seats;
    MyGameMode mode;
    int stake;
};

std::string describe(const MatchSetup& s) {
    return std::to_string(s.seats) + " seats, " + sim::modeName(s.mode) + ", stake " +
           std::to_string(s.stake);
}

// The start coins of 1000 must cover the largest stake used in these tests, 500. The transcript
// flag has to be on because playMatch copies the log into a run only then; without it the checks
// on r.lines would find nothing.
sim::RunSettings settingsFor(const MatchSetup& s) {
    sim::RunSettings settings;
    settings.match.seats = s.seats;
    settings.match.mode = s.mode;
    settings.match.stake = s.stake;
    settings.startCoins = 1000;
    settings.transcript = true;
    return settings;
}

std::vector<sim::MatchRun> runAll(const sim::RunSettings& settings, std::uint64_t seed, int count) {
    std::vector<sim::MatchRun> runs;
    // The run handed to the callback is a temporary inside runMatches and is gone after the call,
    // so a copy of each is stored.
    sim::runMatches(settings, seed, count, [&](const sim::MatchRun& r) { runs.push_back(r); });
    return runs;
}

/// The lines of `line` that start with `prefix`.
std::vector<std::string> linesStarting(const sim::MatchRun& r, const std::string& prefix) {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the very start of a line, so "seat " finds "seat 2:
    // ..." but not "roll seat 2: ...".
    std::copy_if(r.lines.begin(), r.lines.end(), std::back_inserter(out),
                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return out;
}

// Plays a run of three matches, then plays each of them again as the single match of a new run
// seeded with its own seed. This holds only if no state leaks from one match into the next and
// every random draw comes from the seed.
TEST(MatchRunner, EveryMatchReplaysAloneFromItsSeed) {
    const MatchSetup setups[] = {
        {4, MyGameMode::Classic, 0},
        {3, MyGameMode::Master, 0},
        {2, MyGameMode::Quick, 500},
        {3, MyGameMode::Classic, 200},
    };
    for (const MatchSetup& setup : setups) {
        SCOPED_TRACE(describe(setup));
        const sim::RunSettings settings = settingsFor(setup);
        const std::vector<sim::MatchRun> runs = runAll(settings, 41, 3);
        ASSERT_EQ(runs.size(), 3u);
        EXPECT_EQ(runs[0].seed, 41u) << "match 0 plays on the run's seed";
        EXPECT_NE(runs[1].seed, runs[2].seed);
        EXPECT_NE(runs[1].lines, runs[2].lines) << "matches of a run differ";

        for (const sim::MatchRun& original : runs) {
            SCOPED_TRACE("match " + std::to_string(original.number));
            ASSERT_TRUE(original.finished);
            const std::vector<sim::MatchRun> replay = runAll(settings, original.seed, 1);
            ASSERT_EQ(replay.size(), 1u);
            EXPECT_EQ(replay[0].seed, original.seed);
            EXPECT_EQ(replay[0].lines, original.lines);
            // The times are doubles compared exactly. That works because they come from the
            // virtual clock, whose steps do not depend on how fast the machine is.
            EXPECT_EQ(replay[0].times, original.times);
            // The printed transcript differs in the match number of its header only.
            const auto printed = sim::transcriptText(settings, original);
            // A replay is match 0 of its own run, while the original may be match 1 or 2, so the
            // two headers can differ and the comparison below starts at the second line.
            const auto replayed = sim::transcriptText(settings, replay[0]);
            // This has to stop the test on a difference: std::equal below gets no end for the
            // second range and would read past a shorter replay.
            ASSERT_EQ(printed.size(), replayed.size());
            EXPECT_TRUE(std::equal(printed.begin() + 1, printed.end(), replayed.begin() + 1));
            EXPECT_NE(printed[0].find("seed " + std::to_string(original.seed) + " "),
                      std::string::npos);
        }
    }
}

TEST(MatchRunner, SeatTableGivesTheLocalSeatPositionZero) {
    // Display positions in use for each seat count (two seats sit on the diagonal).
    const std::pair<int, std::vector<int>> layouts[] = {
        {2, {0, 2}}, {3, {0, 1, 2}}, {4, {0, 1, 2, 3}}};
    for (const auto& [seats, positions] : layouts) {
        SCOPED_TRACE(std::to_string(seats) + " seats");
        const sim::MatchRun r = sim::playMatch(settingsFor({seats, MyGameMode::Classic, 0}), 0, 5);
        ASSERT_EQ(r.seats.size(), static_cast<std::size_t>(seats));
        // Positions are gathered in seat order and sorted before the comparison, so it does not
        // matter which seat got which position. A seat left at -1 or two seats sharing a position
        // make the comparison fail.
        std::vector<int> used;
        int locals = 0;
        for (const sim::SeatRow& row : r.seats) {
            used.push_back(row.displayPosition);
            EXPECT_EQ(row.computer, !row.local) << row.id;
            if (row.local) {
                ++locals;
                EXPECT_EQ(row.displayPosition, 0);
                EXPECT_EQ(row.id, r.localId);
            }
        }
        EXPECT_EQ(locals, 1);
        std::sort(used.begin(), used.end());
        EXPECT_EQ(used, positions);
        EXPECT_EQ(linesStarting(r, "seat ").size(), static_cast<std::size_t>(seats));
        EXPECT_EQ(r.places.size(), static_cast<std::size_t>(seats)) << "every seat is placed";
    }
}

// Plays every seat count on six seeds and looks up the expected coins by the place the local seat
// reached. All cases start with 1000 - 100 = 900 after the charge; first of four then gets 300 and
// holds 1200, second gets 100 and holds 1000.
TEST(MatchRunner, StakedMatchChargesAtTheStartAndPaysByPlace) {
    // Stake 100 from 1000 coins: what the local seat holds after each place.
    struct Case {
        int seats;
        std::vector<int> coinsByPlace;
    };
    const Case cases[] = {
        {2, {1100, 900}},
        {3, {1100, 1000, 900}},
        {4, {1200, 1000, 900, 900}},
    };
    // Shared by all seat counts and seeds, with one entry for each possible place up to four
    // seats.
    std::vector<bool> placeSeen(4, false);
    for (const Case& c : cases) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE(std::to_string(c.seats) + " seats, seed " + std::to_string(seed));
            const sim::MatchRun r =
                sim::playMatch(settingsFor({c.seats, MyGameMode::Classic, 100}), 0, seed);
            ASSERT_TRUE(r.finished);
            // Places hold seat ids in finishing order, so the index of the local id is its place
            // counted from 0, which also indexes coinsByPlace.
            const auto at = std::find(r.places.begin(), r.places.end(), r.localId);
            ASSERT_NE(at, r.places.end());
            const auto place = static_cast<std::size_t>(at - r.places.begin());
            EXPECT_EQ(r.coinsAfter, c.coinsByPlace[place]);
            placeSeen[place] = true;
            const auto writes = linesStarting(r, "profile write:");
            ASSERT_FALSE(writes.empty());
            EXPECT_EQ(writes[0], "profile write: Coins=900 GamesPlayed=1");
            // One write is the charge, the other the payment. Second of two seats ends with 900, a
            // prize of nothing, and is still expected to have the second write.
            EXPECT_EQ(writes.size(), place < 2 ? 2u : 1u) << "the first two places are paid";
            EXPECT_EQ(linesStarting(r, "stake 100, prizes").size(), 1u);
        }
    }
    EXPECT_TRUE(placeSeen[0] && placeSeen[1]) << "the seeds cover a paid first and second place";
}

TEST(MatchRunner, PracticeMatchWritesNoProfile) {
    for (int seats : {2, 3, 4}) {
        SCOPED_TRACE(std::to_string(seats) + " seats");
        const sim::MatchRun r = sim::playMatch(settingsFor({seats, MyGameMode::Quick, 0}), 0, 3);
        // Putting the start coins into the profile must not show up as a write either, since this
        // test allows no such line at all.
        EXPECT_TRUE(linesStarting(r, "profile write:").empty());
        EXPECT_EQ(linesStarting(r, "stake 0, prizes 0 0").size(), 1u);
        EXPECT_EQ(r.coinsAfter, 1000);
    }
}

TEST(MatchRunner, TranscriptNamesTheOfferedPawnsOfEveryLocalRoll) {
    const sim::MatchRun r = sim::playMatch(settingsFor({4, MyGameMode::Classic, 0}), 0, 8);
    // Every roll of the local seat is followed by what it was offered, before anything else.
    int localSeat = -1;
    for (const sim::SeatRow& row : r.seats) {
        localSeat = row.local ? row.playerIndex : localSeat;
    }
    // If no seat were local, the index would stay -1, the prefix would match no line and the count
    // of rolls at the end would fail.
    const std::string localRoll = "roll seat " + std::to_string(localSeat) + ": ";
    int rolls = 0;
    int forced = 0;
    int choices = 0;
    // The bound is written as i + 1 < size so that the next line exists for every roll looked at,
    // and so that an empty log does not wrap around.
    for (std::size_t i = 0; i + 1 < r.lines.size(); ++i) {
        if (r.lines[i].rfind(localRoll, 0) != 0) {
            continue;
        }
        ++rolls;
        const std::string& next = r.lines[i + 1];
        const bool offered =
            next.rfind("offered pawns:", 0) == 0 || next.rfind("third six", 0) == 0;
        EXPECT_TRUE(offered) << r.lines[i] << " is followed by " << next;
        forced += next.find("(forced)") != std::string::npos ? 1 : 0;
        choices += next.find("(choice)") != std::string::npos ? 1 : 0;
    }
    // These counts keep the test from passing on a log with hardly any local rolls, or on one
    // where only one kind of offer ever came up.
    EXPECT_GT(rolls, 10);
    EXPECT_GT(forced, 0);
    EXPECT_GT(choices, 0);
}

} // namespace
