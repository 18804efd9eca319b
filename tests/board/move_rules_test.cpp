// Move rules on the real board: which pawns may move a roll, the computer's score of a move, and
// what a finished move leaves behind (captures, pairs, home). Positions are route indices of the
// moving seat (display position 0); other seats' pawns are placed on the same squares.

#include "board/move_rules.h"
#include "tests/match/plain_board.h"
#include "tests/match/table_fixture.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int kHome = 56; // the final square: route length 57
// Marks a case whose score is not checked. INT_MIN is none of the scores expected in the table, so
// it cannot hide a real expectation.
constexpr int kAnyScore = INT_MIN;

/// A pawn on a square: display position, pawn number, and the square as a route index of
/// position 0 (-1: the yard).
struct Stand {
    int q;
    int n;
    int at;
};
/// A blockade pair: position, leading pawn, other pawn.
struct Pair {
    int q;
    int lead;
    int other;
};

// Puts a case onto the real table: first every stand, then the pair links between pawns that
// already have their squares. A stand with a negative square is skipped, so that pawn stays where
// the new table put it.
void setUp(Table& t, const std::vector<Stand>& stands, const std::vector<Pair>& pairs) {
    for (const Stand& s : stands) {
        if (s.at >= 0) {
            // Squares up to 50 are common to all seats and are converted to the seat's own route
            // index: 23 on position 0's route is 10 for position 1, and 8 wraps round to 47. Above
            // 50 each seat has its own home stretch, so the index is already the seat's own and
            // must not be shifted.
            t.place(s.q, s.n, s.at > 50 ? s.at : sameSquareFor(s.q, s.at));
        }
    }
    for (const Pair& p : pairs) {
        t.pair(p.q, p.lead, p.other);
    }
}

// One question about one pawn and one roll. A pair moves half the roll, so from 10 a 4 leads to
// 12, a 6 to 13, and an odd roll cannot be moved. A single pawn needs the exact count home: from
// 54 a 2 reaches 56 and scores 1000, while a 3 would need square 57 and is refused.
struct QueryCase {
    const char* name;
    MyGameMode mode;
    std::vector<Stand> stands;
    std::vector<Pair> pairs;
    // The seat's home lock, true once it is open. It matters only in Master and Quick: with false,
    // 48 plus 3 is refused there because 51 lies in the home stretch, while 48 plus 2 stops on 50
    // and is allowed. Classic allows the 3 even with false.
    bool canEnterHome;
    int mover; // pawn of position 0
    int roll;
    bool canMove;
    // Expected score, or kAnyScore to skip it. When several things are true of a move, one of them
    // decides: landing on an own and another seat's pawn gives 700, not 500, and a star holding
    // another seat's pawn gives 400. Leaving square 8 for the start square 13 gives -100, although
    // a pair reaching 13 from square 10 gets 400.
    int score;
};

// clang-format off
const std::vector<QueryCase> kQueries = {
    {"yard pawn, six", MyGameMode::Classic, {}, {}, false, 0, 6, true, 300},
    {"yard pawn, five", MyGameMode::Classic, {}, {}, false, 0, 5, false, 0},
    {"three short of home, three", MyGameMode::Classic, {{0, 0, 54}}, {}, false, 0, 3, false, kAnyScore},
    {"three short of home, two", MyGameMode::Classic, {{0, 0, 54}}, {}, false, 0, 2, true, 1000},
    {"at home", MyGameMode::Classic, {{0, 0, kHome}}, {}, false, 0, 1, false, kAnyScore},
    {"pair, odd roll", MyGameMode::Master, {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, false, 0, 5, false, kAnyScore},
    {"pair, even roll moves half", MyGameMode::Master, {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, false, 1, 4, true, 0},
    {"pair, six reaches the next start", MyGameMode::Master, {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, false, 0, 6, true, 400},
    {"single passing a pair", MyGameMode::Master, {{0, 2, 10}, {2, 0, 12}, {2, 1, 12}}, {{2, 0, 1}}, false, 2, 3, false, kAnyScore},
    {"single landing on a pair", MyGameMode::Master, {{0, 2, 10}, {2, 0, 12}, {2, 1, 12}}, {{2, 0, 1}}, false, 2, 2, false, kAnyScore},
    {"single stopping before a pair", MyGameMode::Master, {{0, 2, 10}, {2, 0, 12}, {2, 1, 12}}, {{2, 0, 1}}, false, 2, 1, true, 0},
    {"pair landing on another seat's pair", MyGameMode::Master,
     {{0, 0, 10}, {0, 1, 10}, {2, 0, 12}, {2, 1, 12}}, {{0, 0, 1}, {2, 0, 1}}, false, 0, 4, true, 500},
    {"pair landing on its own seat's pair", MyGameMode::Master,
     {{0, 0, 10}, {0, 1, 10}, {0, 2, 12}, {0, 3, 12}}, {{0, 0, 1}, {0, 2, 3}}, false, 0, 4, false, kAnyScore},
    {"pair passing another seat's pair", MyGameMode::Master,
     {{0, 0, 10}, {0, 1, 10}, {2, 0, 11}, {2, 1, 11}}, {{0, 0, 1}, {2, 0, 1}}, false, 0, 4, false, kAnyScore},
    {"two pawns of a seat do not block in Classic", MyGameMode::Classic, {{0, 2, 10}, {2, 0, 12}, {2, 1, 12}}, {},
     false, 2, 3, true, 400},
    {"Classic has no home lock", MyGameMode::Classic, {{0, 0, 48}}, {}, false, 0, 3, true, 0},
    {"Master home lock before a capture", MyGameMode::Master, {{0, 0, 48}}, {}, false, 0, 3, false, kAnyScore},
    {"Master home lock after a capture", MyGameMode::Master, {{0, 0, 48}}, {}, true, 0, 3, true, 0},
    {"Quick home lock before a capture", MyGameMode::Quick, {{0, 0, 48}}, {}, false, 0, 3, false, kAnyScore},
    {"Quick: the last common square stays open", MyGameMode::Quick, {{0, 0, 48}}, {}, false, 0, 2, true, 0},
    {"Quick after a capture scores 500 first", MyGameMode::Quick, {{0, 0, 54}}, {}, true, 0, 2, true, 500},
    {"onto a star", MyGameMode::Classic, {{0, 0, 5}}, {}, false, 0, 3, true, 400},
    {"from a star onto a start square", MyGameMode::Classic, {{0, 0, 8}}, {}, false, 0, 5, true, -100},
    {"leaving the start square", MyGameMode::Classic, {{0, 0, 0}}, {}, false, 0, 3, true, -100},
    {"onto an own pawn", MyGameMode::Classic, {{0, 0, 20}, {0, 1, 23}}, {}, false, 0, 3, true, 700},
    {"onto another seat's pawn", MyGameMode::Classic, {{0, 0, 20}, {1, 0, 23}}, {}, false, 0, 3, true, 500},
    {"onto own and other pawns", MyGameMode::Classic, {{0, 0, 20}, {1, 0, 23}, {0, 1, 23}}, {}, false, 0, 3, true, 700},
    {"onto a star holding another seat's pawn", MyGameMode::Classic, {{0, 0, 5}, {1, 0, 8}}, {}, false, 0, 3, true, 400},
    {"plain move", MyGameMode::Classic, {{0, 0, 20}}, {}, false, 0, 3, true, 0},
};
// clang-format on

/// The same stands on a plain four-seat board.
board::BoardState plainSetUp(MyGameMode mode, const std::vector<Stand>& stands,
                             const std::vector<Pair>& pairs) {
    // Same conversion as in setUp, with one difference: a yard pawn is not skipped but handed on
    // with its -1 unchanged, since sameSquareFor is meant for common squares only.
    std::vector<Spot> spots;
    for (const Stand& s : stands) {
        spots.push_back({s.q, s.n, s.at > 50 || s.at < 0 ? s.at : sameSquareFor(s.q, s.at)});
    }
    std::vector<Link> links;
    for (const Pair& p : pairs) {
        links.push_back({p.q, p.lead, p.other});
    }
    return plainBoard(mode, 4, spots, links);
}

// Asks every case twice, once of the rule functions on a plain board state and once of the pawn
// component on the real table. Both are held to the same expected values, so a rule changed on one
// side alone fails here.
TEST(MoveRules, WhoMayMoveAndTheComputersScore) {
    for (const QueryCase& c : kQueries) {
        SCOPED_TRACE(c.name);
        board::BoardState plain = plainSetUp(c.mode, c.stands, c.pairs);
        // The mover is a pawn of position 0 in every case, so this is the only seat whose lock
        // needs setting.
        plain.seat(0).canEnterHome = c.canEnterHome;
        EXPECT_EQ(board::canMove(plain, {0, c.mover}, c.roll), c.canMove);
        if (c.score != kAnyScore) {
            // The score is asked even where the pawn may not move: a yard pawn with a five has
            // canMove false and still an expected score of 0.
            EXPECT_EQ(board::moveScore(plain, {0, c.mover}, c.roll), c.score);
        }
        // The pawn component on the real board agrees and highlights what may move.
        Table t(4, c.mode);
        setUp(t, c.stands, c.pairs);
        t.seatAt(0).canEnterHome = c.canEnterHome;
        LudoPawnController& mover = t.pawn(0, c.mover);
        // This call does more than answer: it also switches the highlight that the next check
        // reads, so the two must stay in this order.
        EXPECT_EQ(mover.CheckIfCanMove(c.roll), c.canMove);
        EXPECT_EQ(mover.highlight->activeSelf(), c.canMove)
            << "a movable pawn of a human seat is highlighted";
        if (c.score != kAnyScore) {
            EXPECT_EQ(mover.GetMoveScore(c.roll), c.score);
        }
    }
}

// Expected resting place of one pawn. Unlike Stand, the index is on the pawn's own route, so a
// pawn of position 1 set up on 23 and left alone is expected on 10, and one set up on 8 is
// expected on 47.
struct Where {
    int q;
    int n;
    int at; // route index of position q's own route; -1 the yard
};

// One whole move, from the roll to the resting board. Rolls for a pair are again halved: a 4 takes
// the pair from 54 to 56, and both pawns count as home.
struct MoveCase {
    const char* name;
    MyGameMode mode;
    std::vector<Stand> stands;
    std::vector<Pair> pairs;
    bool canEnterHome;
    // Starting value of the seat's counter, given to agree with the stands: it is 2 where pawns 0
    // and 1 already stand on the final square.
    int finishedPawns;
    int tapped; // pawn of position 0 to tap when the move is not forced
    int roll;
    std::vector<Where> after;
    // The tapped pawn counts too, so landing beside two uncaptured pawns gives 3.
    int onTarget; // pawns on the tapped pawn's square afterwards
    // True in the cases with a six, a capture or a pawn arriving home. A plain move, a new pair or
    // a landing without capture leaves it false.
    bool anotherRoll;
    bool paired; // the tapped pawn is one of a pair afterwards
};

// clang-format off
const std::vector<MoveCase> kMoves = {
    {"a six brings a yard pawn to its start square", MyGameMode::Classic, {}, {}, false, 0, 0, 6,
     {{0, 0, 0}}, 1, true, false},
    {"Classic: two pawns of another seat are not captured", MyGameMode::Classic,
     {{0, 0, 20}, {1, 0, 23}, {1, 1, 23}}, {}, false, 0, 0, 3, {{0, 0, 23}, {1, 0, 10}, {1, 1, 10}}, 3, false, false},
    {"a single pawn is captured", MyGameMode::Classic, {{0, 0, 20}, {1, 0, 23}}, {}, false, 0, 0, 3,
     {{0, 0, 23}, {1, 0, -1}}, 1, true, false},
    {"no capture on a protected square", MyGameMode::Classic, {{0, 0, 5}, {1, 0, 8}}, {}, false, 0, 0, 3,
     {{0, 0, 8}, {1, 0, 47}}, 2, false, false},
    {"captures of two seats in one pass", MyGameMode::Classic, {{0, 0, 20}, {1, 0, 23}, {2, 0, 23}}, {}, false, 0, 0, 3,
     {{0, 0, 23}, {1, 0, -1}, {2, 0, -1}}, 1, true, false},
    {"Master: an own pawn makes a pair", MyGameMode::Master, {{0, 0, 20}, {0, 1, 23}}, {}, false, 0, 0, 3,
     {{0, 0, 23}, {0, 1, 23}}, 2, false, true},
    {"Classic: an own pawn makes no pair", MyGameMode::Classic, {{0, 0, 20}, {0, 1, 23}}, {}, false, 0, 0, 3,
     {{0, 0, 23}, {0, 1, 23}}, 2, false, false},
    {"Master: a pair captures a pair", MyGameMode::Master, {{0, 0, 10}, {0, 1, 10}, {2, 0, 12}, {2, 1, 12}},
     {{0, 0, 1}, {2, 0, 1}}, false, 0, 0, 4, {{0, 0, 12}, {0, 1, 12}, {2, 0, -1}, {2, 1, -1}}, 2, true, true},
    {"Master: a pair falls apart on a protected square", MyGameMode::Master, {{0, 0, 10}, {0, 1, 10}},
     {{0, 0, 1}}, false, 0, 0, 6, {{0, 0, 13}, {0, 1, 13}}, 2, true, false},
    {"Master: a pair moved by a tap on its leading member", MyGameMode::Master,
     {{0, 0, 10}, {0, 1, 10}, {0, 2, 30}}, {{0, 0, 1}}, false, 0, 0, 4, {{0, 0, 12}, {0, 1, 12}, {0, 2, 30}}, 2, false, true},
    {"the third pawn home earns a roll", MyGameMode::Classic, {{0, 0, kHome}, {0, 1, kHome}, {0, 2, 54}}, {}, false, 2,
     2, 2, {{0, 2, kHome}}, 3, true, false},
    {"Master: a pair arriving on an own single stays a pair beside it", MyGameMode::Master,
     {{0, 0, 20}, {0, 1, 20}, {0, 2, 22}}, {{0, 0, 1}}, false, 0, 0, 4,
     {{0, 0, 22}, {0, 1, 22}, {0, 2, 22}}, 3, false, true},
    {"Master: a pair arriving on another seat's single captures it", MyGameMode::Master,
     {{0, 0, 20}, {0, 1, 20}, {1, 0, 22}}, {{0, 0, 1}}, false, 0, 0, 4,
     {{0, 0, 22}, {0, 1, 22}, {1, 0, -1}}, 2, true, true},
    {"Master: a pair arriving home counts two pawns (forced)", MyGameMode::Master, {{0, 0, 54}, {0, 1, 54}},
     {{0, 0, 1}}, true, 0, 0, 4, {{0, 0, kHome}, {0, 1, kHome}}, 2, true, false},
    {"Master: a pair arriving home counts two pawns (leading member tapped)", MyGameMode::Master,
     {{0, 0, 54}, {0, 1, 54}, {0, 2, 20}}, {{0, 0, 1}}, true, 0, 0, 4, {{0, 0, kHome}, {0, 1, kHome}}, 2, true, false},
    {"Master: a pair arriving home counts two pawns (other member tapped)", MyGameMode::Master,
     {{0, 0, 54}, {0, 1, 54}, {0, 2, 20}}, {{0, 0, 1}}, true, 0, 1, 4, {{0, 0, kHome}, {0, 1, kHome}}, 2, true, false},
};
// clang-format on

TEST(MoveRules, WhatAFinishedMoveLeaves) {
    // Each case gets a fresh table, so links, counters and dice state cannot leak from one move
    // into the next.
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(c.name);
        Table t(4, c.mode);
        setUp(t, c.stands, c.pairs);
        PlayerObject& me = t.seatAt(0);
        me.canEnterHome = c.canEnterHome;
        me.finishedPawns = c.finishedPawns;
        const int homeBefore = me.finishedPawns;
        // Counts the pawns this move should bring home: those expected on the final square that
        // are not there yet. It has to run before the roll, since afterwards all of them would
        // already stand there and the count would be 0. For a pair on 54 it gives 2, for the third
        // pawn home 1.
        int arriving = 0;
        for (const Where& w : c.after) {
            arriving +=
                w.q == 0 && w.at == kHome && t.pawn(0, w.n).currentPosition != kHome ? 1 : 0;
        }
        t.roll(c.roll);
        LudoPawnController& tapped = t.pawn(0, c.tapped);
        // A move without a choice is made by the roll itself and leaves nothing to tap. The button
        // is interactable only when the player must choose, as in the two home cases where an
        // extra pawn on 20 could move as well.
        if (tapped.button()->interactable) {
            EXPECT_TRUE(tapped.button()->click());
        }
        // The move has to be over before anything is compared, because positions, stacking and the
        // next roll are all read in their final state.
        t.rest();
        for (const Where& w : c.after) {
            const LudoPawnController& p = t.pawn(w.q, w.n);
            EXPECT_EQ(p.currentPosition, w.at) << "pawn " << w.q << "/" << w.n;
            // A captured pawn must be back in all respects: its index is -1, it is off the board,
            // and its picture lies at its first position to within 0.01.
            if (w.at < 0) {
                EXPECT_FALSE(p.isOnBoard);
                EXPECT_NEAR(p.gameObject()->rect.position.x, p.initPosition.x, 0.01f)
                    << "back in the yard";
                EXPECT_NEAR(p.gameObject()->rect.position.y, p.initPosition.y, 0.01f)
                    << "back in the yard";
            }
        }
        // Looks at all sixteen pawns, not just those the case names. When a pair is captured or
        // falls apart, clearing the link on one side only would leave its partner pointing at a
        // pawn that no longer points back.
        for (int q = 0; q < 4; ++q) {
            for (int n = 0; n < 4; ++n) {
                const LudoPawnController& p = t.pawn(q, n);
                if (p.pawnInJoint != nullptr) {
                    EXPECT_EQ(p.pawnInJoint->pawnInJoint, &p)
                        << "pair links go both ways: " << q << "/" << n;
                }
            }
        }
        // The square is found through the tapped pawn's own path. The index is valid because every
        // case ends with that pawn out of the yard.
        const auto& here = tapped.path[static_cast<std::size_t>(tapped.currentPosition)]->pawns;
        EXPECT_EQ(static_cast<int>(here.size()), c.onTarget);
        EXPECT_EQ(t.ludo().nextShotPossible, c.anotherRoll);
        EXPECT_EQ(tapped.pawnInJoint != nullptr, c.paired);
        // The pair marker follows the link exactly, so it must also be gone once a pair falls
        // apart on a protected square or arrives home.
        EXPECT_EQ(tapped.pawnTopMultiple->activeSelf(), c.paired);
        EXPECT_EQ(me.finishedPawns, homeBefore + arriving);
        // Pairs are left out because the side by side layout checked here is for unpaired pawns
        // sharing a square; a lone pawn has nothing to be compared with. Two pawns give a scale of
        // 0.95, three give 0.90.
        if (!c.paired && here.size() > 1) {
            // Restacked side by side, smaller, the local player's pawns on the right.
            const float scale = 1.05f - 0.05f * static_cast<float>(here.size());
            // Far to the left of any pawn, so the first comparison in the loop passes.
            float lastX = -1e9f;
            bool sawMine = false;
            // A sorted copy, because the square's own list need not be in screen order.
            std::vector<const LudoPawnController*> byX(here.begin(), here.end());
            std::sort(byX.begin(), byX.end(), [](auto* a, auto* b) {
                return a->gameObject()->rect.position.x < b->gameObject()->rect.position.x;
            });
            for (const LudoPawnController* p : byX) {
                // Neighbours must lie more than one unit apart, so pawns drawn on top of each
                // other fail.
                EXPECT_GT(p->gameObject()->rect.position.x, lastX + 1.f);
                lastX = p->gameObject()->rect.position.x;
                EXPECT_FLOAT_EQ(p->gameObject()->rect.scale.x, scale * p->initScale.x);
                const bool mine = p->playerIndex == t.gm().myPlayerIndex;
                // Once a pawn of the local player has been seen from the left, no other seat's
                // pawn may follow. Other, other, mine passes; mine, other fails at the second
                // pawn.
                EXPECT_TRUE(mine || !sawMine) << "the local player's pawns lie rightmost";
                sawMine = sawMine || mine;
            }
        }
        if (c.anotherRoll && !t.gui().iFinished) {
            EXPECT_TRUE(t.diceAt(0).button()->interactable)
                << "the dice is ready for the next roll";
        }
    }
}

// Plays two rolls in a row in each mode that has a home lock: the first captures and opens it, the
// second uses it.
TEST(MoveRules, TheHomeLockOpensWithTheFirstCapture) {
    for (MyGameMode mode : {MyGameMode::Master, MyGameMode::Quick}) {
        Table t(4, mode);
        // With a 3, pawn 0 would go from 48 to 51 and is stopped by the lock, while pawn 1 goes
        // from 20 to 23, where another seat's single pawn stands.
        setUp(t, {{0, 0, 48}, {0, 1, 20}, {1, 0, 23}}, {});
        engine::GameObject* lock = t.seatAt(0).homeLockObjects;
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->activeSelf());
        EXPECT_TRUE(t.gm().needToKillOpponentToEnterHome);
        t.roll(3); // only pawn 1 may move: it is moved at once and captures
        t.rest();
        EXPECT_EQ(t.pawn(0, 0).currentPosition, 48);
        EXPECT_EQ(t.pawn(1, 0).currentPosition, -1);
        EXPECT_FALSE(lock->activeSelf());
        // The capture earned this second roll. Now both pawns can move, pawn 0 to 51 and pawn 1 to
        // 26, so nothing is forced and a tap has to choose.
        t.roll(3);
        EXPECT_TRUE(t.pawn(0, 0).button()->interactable) << "the home stretch is open now";
        EXPECT_TRUE(t.pawn(0, 0).button()->click());
        t.rest();
        EXPECT_EQ(t.pawn(0, 0).currentPosition, 51);
    }
}

// In Quick a single pawn on the final square is enough to finish the seat, while the match goes on
// for the others.
TEST(MoveRules, QuickFirstPawnHomePlacesTheSeat) {
    Table t(4, MyGameMode::Quick);
    setUp(t, {{0, 0, 54}}, {});
    // Opens the lock directly, so the test needs no capture first.
    t.seatAt(0).canEnterHome = true;
    // From 54 a 2 reaches 56. The other three pawns are in the yard and need a six, so the move is
    // forced and no tap follows.
    t.roll(2);
    t.rest();
    ASSERT_TRUE(t.gui().iFinished);
    // An ASSERT, because the next line reads the first entry and must not run on an empty list.
    ASSERT_EQ(t.gui().playersFinished.size(), 1u);
    EXPECT_EQ(t.gui().playersFinished[0]->id, t.gui().myId);
    EXPECT_EQ(t.gui().ActivePlayersInRoom, 3);
    EXPECT_FALSE(t.gui().FinishWindowActive) << "three computer seats still play";
}

} // namespace
