// Whole online matches on several devices through the harness: at every turn the devices agree
// on the board, they agree on the placements, computer turns send nothing, and every profile
// pays its stake and gets its prize.

#include "board/placements.h"
#include "core/player_object.h"
#include "match/game_gui_controller.h"
#include "tests/sim/online_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using online_sim::Person;
using online_sim::Script;

// Seats beyond the number of people go to computer players, so four seats with two people make two
// computer seats. The link keeps the script's defaults: one-way delays of 0 to 300 ms and no lost
// messages.
Script table(int seats, MyGameMode mode, std::vector<Person> people, int stake = 100) {
    Script s;
    s.seats = seats;
    s.mode = mode;
    s.stake = stake;
    s.people = std::move(people);
    return s;
}

// Keeps the habits, mode and link of a drawn script but forces the public path, where a computer
// takes the seat that three people leave free at a table of four.
Script publicTable(Script s) {
    s.privateTable = false;
    return s;
}

// The four seats are only the size of the room: nobody fills the empty ones, so two or three
// people play, and are paid, as a match of two or three.
Script privateTable(std::vector<Person> people) {
    Script s = table(4, MyGameMode::Classic, std::move(people), 500);
    s.privateTable = true;
    return s;
}

// Counts his own turns from 0: 0 is his first turn, 1 his second.
Person timesOutOnTurn(int turn) {
    Person p;
    p.timeOutOnTurn = turn;
    return p;
}
// Unlike the time-out, this counts the turns of the whole match as his device sees them, not just
// his own.
Person leavesAfter(int turns) {
    Person p;
    p.leaveAfterTurns = turns;
    return p;
}
Person dropsAfter(int turns) {
    Person p;
    p.dropAfterTurns = turns;
    return p;
}
// The 3000 ms come on top of the table's delays, so with the default 300 ms a message of his may
// arrive up to 3.3 seconds late.
Person onABadLine() {
    Person p;
    p.extraJitterMs = 3000;
    return p;
}
Person onASlowScreen() {
    Person p;
    p.framesPerSecond = 30;
    return p;
}

Person quick() {
    Person p;
    p.thinkMin = 0.05f;
    p.thinkMax = 0.1f;
    return p;
}

// One seed serves both the match and its description, so the trace of a failing case tells how to
// play exactly that match again.
struct Case {
    const char* what;
    Script script;
    std::uint64_t seed;
};

// clang-format off
const std::vector<Case> kMatches = {
    {"two people", table(2, MyGameMode::Classic, {Person{}, Person{}}), 1},
    {"two people and two computer seats after the quiet wait",
     table(4, MyGameMode::Master, {Person{}, quick()}), 2},
    {"four people, one lets his first turn run out",
     table(4, MyGameMode::Quick, {Person{}, timesOutOnTurn(0), quick(), Person{}}), 3},
    // Three people and one computer seat over slow links: rolls and moves of the people arrive
    // while slower devices still play the computer's turn.
    {"a remote roll while a computer turn runs elsewhere",
     publicTable(online_sim::drawScript(7134611160154358618ULL, 3, 0, 300)),
     7134611160154358618ULL},
    {"three people, one leaves mid-match",
     table(4, MyGameMode::Classic, {Person{}, Person{}, leavesAfter(30)}), 5},
    {"three people, one drops out mid-match",
     table(4, MyGameMode::Master, {quick(), dropsAfter(25), Person{}}), 6},
    {"two people, the opponent leaves", table(2, MyGameMode::Quick, {Person{}, leavesAfter(6)}), 7},
    {"a private table of three", privateTable({Person{}, quick(), Person{}}), 9},
    // The creator starts once a second device is ready; the third, on a bad line, hears the
    // start and the first roll close together.
    {"a private table of three, one on a bad line",
     privateTable({quick(), quick(), onABadLine()}), 12},
    {"a private table of two, one lets a turn run out",
     privateTable({timesOutOnTurn(1), Person{}}), 10},
    // Animations take twice as many frames on one device as on the other.
    {"two people, one phone draws at 30 frames a second",
     table(2, MyGameMode::Master, {onASlowScreen(), Person{}}), 13},
};
// clang-format on

int placeOf(const online_sim::DeviceResult& d) {
    // The position in the list plus one is the place: an id at index 1 is second. 0 means this
    // device never saw itself placed, which the callers turn into no prize.
    const auto it = std::find(d.places.begin(), d.places.end(), d.id);
    return it == d.places.end() ? 0 : static_cast<int>(it - d.places.begin()) + 1;
}

TEST(OnlineMatch, DevicesStayInStepAndPayTheirProfiles) {
    for (const Case& c : kMatches) {
        SCOPED_TRACE(std::string(c.what) + " — " + online_sim::describe(c.script, c.seed));
        const online_sim::MatchResult r = online_sim::playMatch(c.script, c.seed);
        // Stops the whole test, not just this case: the checks below have no meaning without a
        // match.
        ASSERT_TRUE(r.started) << r.report;
        EXPECT_TRUE(r.finished) << r.report;
        EXPECT_FALSE(r.desync) << r.report;
        // Devices that hardly played would agree trivially; a few turns must have been compared
        // for the missing desync to count.
        EXPECT_GT(r.turns, 4);
        const int people = static_cast<int>(c.script.people.size());
        // With four seats and three people a public table has one computer seat; a private one has
        // none, however many seats stay empty.
        EXPECT_EQ(r.computerSeats, c.script.privateTable ? 0 : c.script.seats - people);
        EXPECT_EQ(r.eventsOnComputerTurns, 0);
        // A private table pays by the seats that sat down.
        const board::Prizes prizes =
            board::prizesFor(c.script.privateTable ? people : c.script.seats, c.script.stake);
        for (const online_sim::DeviceResult& d : r.devices) {
            SCOPED_TRACE(d.id);
            const int place = placeOf(d);
            const int prize = place == 1 ? prizes.first : place == 2 ? prizes.second : 0;
            // Holds for leavers too: the stake is gone once the match is played, so a device
            // without a paid place ends exactly one stake lower.
            EXPECT_EQ(d.coinsAfter, d.coinsBefore - c.script.stake + prize);
            if (!d.left) {
                EXPECT_GT(place, 0) << "everybody who stays is placed";
            }
        }
    }
}

TEST(OnlineMatch, TheStakeAndThePrizesReachEveryProfileOnTheServer) {
    // Three people at four seats: the prizes below are still those of four, since the computer
    // seat counts at a public table.
    Script s = table(4, MyGameMode::Quick, {quick(), quick(), quick()}, 300);
    // The server draws the account ids, so the seat order and the winner may change between runs
    // in spite of the fixed seed. The expected values are therefore worked out from each device's
    // own place.
    s.accounts = true;
    const online_sim::MatchResult r = online_sim::playMatch(s, 8);
    ASSERT_TRUE(r.finished) << r.report;
    EXPECT_FALSE(r.desync) << r.report;
    const board::Prizes prizes = board::prizesFor(4, 300);
    for (const online_sim::DeviceResult& d : r.devices) {
        SCOPED_TRACE(d.id);
        const int place = placeOf(d);
        const int prize = place == 1 ? prizes.first : place == 2 ? prizes.second : 0;
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Coins", std::to_string(d.coinsBefore - 300 + prize)},
            {"GamesPlayed", "1"},
        };
        for (const auto& entry : expected) {
            // Looks for the name and value as one pair, so the order of the profile and its other
            // entries don't matter.
            EXPECT_NE(std::find(d.serverProfile.begin(), d.serverProfile.end(), entry),
                      d.serverProfile.end())
                << entry.first << " = " << entry.second;
        }
    }
}

TEST(OnlineMatch, TheResultWindowShowsEachPrizeOnTheRowOfTheSeatPaidIt) {
    Script s = table(2, MyGameMode::Quick, {quick(), quick()}, 200);
    s.accounts = true;
    // Without this a device already placed could count as done before its window opens, and there
    // would be no rows to read.
    s.waitForResultWindows = true;
    const online_sim::MatchResult r = online_sim::playMatch(s, 4);
    ASSERT_TRUE(r.finished) << r.report;
    ASSERT_EQ(r.devices.size(), 2U);
    for (const online_sim::DeviceResult& d : r.devices) {
        const int place = placeOf(d);
        SCOPED_TRACE(d.id + (place == 1 ? " (winner)" : " (loser)"));
        ASSERT_GT(place, 0);
        ASSERT_TRUE(d.resultWindow);
        // The winner takes both stakes, 2 × 200 = 400, and ends 200 up; the loser ends 200 down.
        const int paid = place == 1 ? 400 : 0;
        EXPECT_EQ(d.coinsAfter, d.coinsBefore - 200 + paid);
        const std::pair<std::string, std::string> coins = {"Coins", std::to_string(d.coinsAfter)};
        EXPECT_NE(std::find(d.serverProfile.begin(), d.serverProfile.end(), coins),
                  d.serverProfile.end())
            << "the server holds " << coins.second;
        // Only the first place pays at a table of two: its amount sits on the winner's row.
        EXPECT_EQ(d.prizesShown, (std::vector<std::pair<int, std::string>>{{0, "400"}}));
        // Places count from 1 and rows from 0, so the winner sits on row 0 and the loser on row 1.
        EXPECT_EQ(d.ownRow, place - 1);
    }
}

TEST(OnlineMatch, TheOpponentWhoLeavesATwoSeatMatchLeavesTheWinner) {
    const Script s = table(2, MyGameMode::Classic, {Person{}, leavesAfter(4)});
    const online_sim::MatchResult r = online_sim::playMatch(s, 11);
    ASSERT_TRUE(r.finished) << r.report;
    // Results are read in the order of the people, so index 0 is the one who stays.
    const online_sim::DeviceResult& stayer = r.devices[0];
    EXPECT_TRUE(stayer.resultWindow);
    // Reading the front of an empty list is undefined, so this has to stop the test first.
    ASSERT_FALSE(stayer.places.empty());
    EXPECT_EQ(stayer.places.front(), stayer.id);
}

TEST(OnlineMatch, AStateThatDiffersOnOneDeviceIsReportedAtItsTurn) {
    struct Tampered {
        const char* what;
        int device;
        int turn;
        std::function<void(GameGUIController&)> change;
    };
    // Inverts the value instead of setting it, so the state differs whatever the lock was before.
    const auto flipHomeLock = [](GameGUIController& gui) {
        gui.playerObjects[0]->canEnterHome = !gui.playerObjects[0]->canEnterHome;
    };
    const std::vector<Tampered> cases = {
        {"a home lock flipped on the second device", 1, 3, flipHomeLock},
        {"a home lock flipped on the first device", 0, 12, flipHomeLock},
    };
    for (const Tampered& c : cases) {
        SCOPED_TRACE(c.what);
        Script s = table(4, MyGameMode::Master, {quick(), quick(), quick()});
        // The change runs before the state of that turn is read, so the hash of the same turn must
        // already differ, not that of the next.
        s.tamper = {c.device, c.turn, c.change};
        const online_sim::MatchResult r = online_sim::playMatch(s, 5);
        ASSERT_TRUE(r.started) << r.report;
        EXPECT_TRUE(r.desync);
        EXPECT_EQ(r.desyncTurn, c.turn) << r.report;
        EXPECT_NE(r.report.find(r.devices[static_cast<std::size_t>(c.device)].id),
                  std::string::npos)
            << r.report;
    }
}

TEST(OnlineMatch, TheSameSeedPlaysTheSameMatch) {
    const Script s = online_sim::drawScript(42, 4, 0, 300);
    const online_sim::MatchResult a = online_sim::playMatch(s, 42);
    const online_sim::MatchResult b = online_sim::playMatch(s, 42);
    // The loop indexes both results by the size of the first, so the sizes must match before it
    // runs.
    ASSERT_EQ(a.devices.size(), b.devices.size());
    for (std::size_t k = 0; k < a.devices.size(); ++k) {
        // Compares the number of turns as well as the state at each one.
        EXPECT_EQ(a.devices[k].turnHashes, b.devices[k].turnHashes);
        EXPECT_EQ(a.devices[k].places, b.devices[k].places);
    }
}

} // namespace
