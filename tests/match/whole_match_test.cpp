// Whole practice matches: one played through the screen by the test with the board checked
// every frame, and one seeded match whose transcript is kept in the repository.

#include "table_fixture.h"
#include "tests/support/golden.h"

#include <map>
#include <set>
#include <sstream>

namespace {

/// Every square of the board.
std::set<const LudoPathObjectController*> allSquares(Table& t) {
    // Paths of different pawns share squares, so a set is used. boardFault then visits a shared
    // square once and counts its pawns once.
    std::set<const LudoPathObjectController*> squares;
    for (const auto& group : t.ludo().pawnsByPosition) {
        for (const LudoPawnController* p : group) {
            squares.insert(p->path.begin(), p->path.end());
        }
    }
    return squares;
}

/// Checks the squares against the pawns; returns the first broken rule, or "" when all hold.
std::string boardFault(Table& t, const std::set<const LudoPathObjectController*>& squares) {
    std::map<const LudoPawnController*, int> listed; // pawn -> entries over all squares
    for (const LudoPathObjectController* s : squares) {
        for (const LudoPawnController* p : s->pawns) {
            ++listed[p];
            // The negative test has to come first: a yard pawn's position is below zero, and the
            // cast would turn it into a huge index into the path.
            if (p->currentPosition < 0 ||
                p->path[static_cast<std::size_t>(p->currentPosition)] != s) {
                return "a pawn stands on a square that is not at its position";
            }
        }
    }
    // A pawn in the middle of a walk may be on no square, so the rule about missing squares waits
    // until nobody walks. The other rules hold in every frame.
    const bool resting = !t.anyWalking();
    for (const auto& group : t.ludo().pawnsByPosition) {
        for (const LudoPawnController* p : group) {
            const int entries = listed.count(p) != 0 ? listed[p] : 0;
            if (p->currentPosition < 0 && entries != 0) {
                return "a yard pawn stands on a square";
            }
            if (entries > 1) {
                return "a pawn is listed twice";
            }
            if (p->currentPosition >= 0 && !Table::walking(*p) && resting && entries != 1) {
                return "a resting pawn on the board is on no square";
            }
            // A pair is checked from both of its pawns. They must point at each other, differ in
            // mainInJoint, and share the player and the position.
            if (const LudoPawnController* partner = p->pawnInJoint) {
                if (partner->pawnInJoint != p || partner->mainInJoint == p->mainInJoint ||
                    partner->playerIndex != p->playerIndex ||
                    partner->currentPosition != p->currentPosition) {
                    return "the two pawns of a pair disagree";
                }
            }
        }
    }
    return "";
}

/// Taps like a player: the dice when it can be rolled, else one of the highlighted pawns.
bool tap(Table& t, int& choice) {
    GameDiceController& dice = t.diceAt(0);
    if (dice.isActiveAndEnabled() && dice.button()->interactable) {
        return dice.button()->click();
    }
    std::vector<LudoPawnController*> offered;
    // Only the pawns of seat 0 are offered, so the other seats have to move without this function.
    for (LudoPawnController* p : t.ludo().pawnsByPosition[0]) {
        if (p->button()->interactable) {
            offered.push_back(p);
        }
    }
    if (offered.empty()) {
        return false;
    }
    // The counter grows with each pawn tap, which varies the pick but keeps it repeatable: with
    // choice 5 and three pawns offered, index 2 is clicked and choice becomes 6.
    return offered[static_cast<std::size_t>(choice++) % offered.size()]->button()->click();
}

TEST(WholeMatch, PlayedThroughTheScreenKeepsTheBoardConsistent) {
    for (int seats : {2, 4}) {
        for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick}) {
            SCOPED_TRACE(std::to_string(seats) + " seats, mode " +
                         std::to_string(static_cast<int>(mode)));
            // The last argument differs between seat counts: two seats give 120 plus the mode's
            // number, four seats 140 plus it.
            Table t(seats, mode, {},
                    100 + static_cast<std::uint64_t>(seats) * 10 +
                        static_cast<std::uint64_t>(mode));
            const auto squares = allSquares(t);
            int choice = 0;
            int taps = 0;
            std::string fault;
            // The first fault ends the loop, so the time printed below is that of the frame in
            // which the rule broke. The limit of 20000 stops a match that would not finish.
            while (!t.gui().FinishWindowActive && t.clock.now() < 20000 && fault.empty()) {
                taps += tap(t, choice) ? 1 : 0;
                t.clock.step();
                fault = boardFault(t, squares);
            }
            EXPECT_EQ(fault, "") << "at " << t.clock.now() << " s";
            ASSERT_TRUE(t.gui().FinishWindowActive);
            // Shows that the match was really driven by taps and did not just run to its end by
            // itself.
            EXPECT_GT(taps, 20);
            EXPECT_EQ(t.gui().playersFinished.size(), static_cast<std::size_t>(seats))
                << "every seat ends with a place";
        }
    }
}

TEST(WholeMatch, SeededClassicMatchFollowsTheGoldenTranscript) {
    Device device(2024);
    // Recording is switched on before the match starts, so that its first lines are in the
    // transcript too.
    match_transcript::current().recording = true;
    device.startMatch(4, MyGameMode::Classic, true);
    // An unfinished match stops the test here, before a cut transcript could be compared with the
    // golden file.
    ASSERT_TRUE(device.runUntil([&] { return device.gui().FinishWindowActive; }, 20000));
    std::ostringstream actual;
    for (const std::string& line : match_transcript::current().lines) {
        actual << line << '\n';
    }
    EXPECT_TRUE(test_support::matchesGolden(actual.str(), "tests/match/golden/classic4.txt"));
}

} // namespace
