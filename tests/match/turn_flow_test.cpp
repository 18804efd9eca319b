// Turn flow of a match: sixes, forced moves, the computer's choice and its pre-drawn lists,
// the turn clock, and seats leaving.

#include "art/sound_keys.h"
#include "match/update_player_timer.h"
#include "platform/engine/headless/headless_device.h"
#include "table_fixture.h"

#include <algorithm>
#include <vector>

namespace {

// Computer lists with every value v and every delay d, except the entries given.
BeforeLoad botLists(int value, float delay, const std::vector<std::pair<int, int>>& values = {},
                    const std::vector<std::pair<int, float>>& delays = {}, int first = 0) {
    // Captures by copy: the lists passed in are often temporaries, and copies stay usable whenever
    // the fixture calls this.
    return [=](GameManager& gm) {
        // Both lists keep the length of 100 that a match is set up with; the places where they
        // wrap round depend on it.
        gm.botDiceValues.assign(100, value);
        gm.botDelays.assign(100, delay);
        // The exceptions go in after the fill, which would otherwise overwrite them.
        for (auto [i, v] : values) {
            gm.botDiceValues[static_cast<std::size_t>(i)] = v;
        }
        for (auto [i, d] : delays) {
            gm.botDelays[static_cast<std::size_t>(i)] = d;
        }
        // Table gives the local player the first turn just before calling this, so `first` has the
        // last word.
        gm.firstPlayerInGame = first;
    };
}

// Pawns in the yard have position -1. Any index from 0 up counts, so a pawn in its home column or
// at home is included.
int onBoard(Table& t, int q) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        n += t.pawn(q, i).currentPosition >= 0 ? 1 : 0;
    }
    return n;
}

TEST(TurnFlow, ThirdSixOfTheComputerIsNotPlayed) {
    // Two seats; the computer (index 1, shown at position 2) starts and rolls only sixes.
    Table t(2, MyGameMode::Classic, botLists(6, 2.f, {}, {}, 1));
    // The count goes up when the six is rolled, so the wait ends at the third roll and the time
    // taken next is the start of the one-second pause.
    ASSERT_TRUE(t.runUntil([&] { return t.ludo().SixStepsCount == 3; }, 30));
    const double third = t.clock.now();
    EXPECT_EQ(onBoard(t, 2), 2) << "two sixes brought two pawns out";
    // Equal scores (300 for every yard pawn): the first in seat order moves.
    EXPECT_EQ(t.pawn(2, 0).currentPosition, 0);
    EXPECT_EQ(t.pawn(2, 1).currentPosition, 0);
    ASSERT_TRUE(t.runUntil([&] { return t.gm().isMyTurn; }, 5));
    EXPECT_NEAR(t.clock.now() - third, 1.0, 0.1)
        << "the turn passes one second after the third six";
    // Still two: the third six moved nothing before the turn passed. The count must also be back
    // at 0, or the next seat's first six would be taken for a later one.
    EXPECT_EQ(onBoard(t, 2), 2);
    EXPECT_EQ(t.ludo().SixStepsCount, 0);
}

TEST(TurnFlow, ThirdSixOfTheLocalPlayerIsNotPlayed) {
    Table t(4, MyGameMode::Classic);
    // Each six brings pawn n out of the yard by a tap. The pawn must come to rest before the dice
    // is free for the next roll.
    for (int n = 0; n < 2; ++n) {
        t.roll(6);
        ASSERT_TRUE(t.pawn(0, n).button()->click());
        t.rest();
        EXPECT_TRUE(t.diceAt(0).button()->interactable) << "a six earns another roll";
    }
    t.roll(6);
    const double third = t.clock.now();
    // Two pawns on the board and two in the yard could all use a six, so it is the rule of three
    // that locks them and not a lack of moves.
    for (int n = 0; n < 4; ++n) {
        EXPECT_FALSE(t.pawn(0, n).button()->interactable)
            << "nothing to choose after the third six";
    }
    ASSERT_TRUE(t.runUntil([&] { return t.gui().currentPlayerIndex != 0; }, 5));
    EXPECT_NEAR(t.clock.now() - third, 1.0, 0.1);
    EXPECT_EQ(onBoard(t, 0), 2);
    EXPECT_FALSE(t.diceAt(0).button()->interactable);
}

// A position before one roll and what must follow without any tap. A move is forced if just one
// pawn, or just one pair, can go; with a real choice the game waits.
struct ForcedCase {
    const char* name;
    MyGameMode mode;
    // Pawns not listed stay in the yard, where a six would bring them out.
    std::vector<std::pair<int, int>> stands; // pawn, route index of position 0
    bool pair;                               // pawns 0 (leading) and 1 are a pair
    int roll;
    int moves;     // pawn that moves without a tap, -1 none
    // If nothing moves, this is the unchanged square of pawn 0. A pair goes half the roll, so a 4
    // takes it from 10 to 12.
    int landsOn;   // its square afterwards
    bool turnEnds; // the turn passes one second after the roll or the move
};

// clang-format off
const std::vector<ForcedCase> kForced = {
    {"one movable pawn moves without a tap", MyGameMode::Classic, {{0, 10}}, false, 3, 0, 13, true},
    {"a six for one pawn on the board with three in the yard waits", MyGameMode::Classic, {{0, 10}}, false, 6, -1, 10, false},
    {"a pair as the only movable pawns: the other member moves it", MyGameMode::Master, {{0, 10}, {1, 10}}, true, 4, 1, 12, true},
    {"two pawns on the board wait for a tap", MyGameMode::Classic, {{0, 10}, {1, 20}}, false, 3, -1, 10, false},
    {"a six with no movable pawn ends the turn", MyGameMode::Classic, {{0, 53}, {1, 54}, {2, 55}, {3, 56}}, false, 6, -1, 53, true},
    {"no movable pawn ends the turn", MyGameMode::Classic, {}, false, 4, -1, -1, true},
};
// clang-format on

TEST(TurnFlow, ForcedMovesOfTheLocalPlayer) {
    for (const ForcedCase& c : kForced) {
        SCOPED_TRACE(c.name);
        Table t(4, c.mode);
        for (auto [n, at] : c.stands) {
            t.place(0, n, at);
        }
        if (c.pair) {
            t.pair(0, 0, 1);
        }
        t.roll(c.roll);
        // Taken before resting, because a turn without a move is timed from the roll.
        const double rolled = t.clock.now();
        t.rest();
        // With no expected move pawn 0 is watched, to show that it stayed where it was.
        const int watched = c.moves >= 0 ? c.moves : 0;
        EXPECT_EQ(t.pawn(0, watched).currentPosition, c.landsOn);
        if (c.moves >= 0) {
            EXPECT_TRUE(t.gm().diceShot) << "the forced move counts as the player's own";
        }
        // The limit of three seconds is well past the one-second pause; if the turn has not passed
        // by then, the game is waiting for the player.
        const bool passed = t.runUntil([&] { return t.gui().currentPlayerIndex != 0; }, 3);
        EXPECT_EQ(passed, c.turnEnds);
        // Timed only if nothing moved. After a move the second runs from the end of the walk, so
        // the time since the roll would be longer.
        if (c.turnEnds && c.moves < 0) {
            EXPECT_NEAR(t.clock.now() - rolled, 1.0, 0.1);
            EXPECT_FALSE(t.diceAt(0).button()->interactable)
                << "a six that cannot be played earns no roll";
        }
    }
}

TEST(TurnFlow, ComputerTakesTheFirstOfEqualScores) {
    // Pawns 1 and 2 stand on plain squares with plain targets: both score 0.
    Table t(2, MyGameMode::Classic, botLists(2, 2.f, {}, {}, 1));
    // The computer is still in its two seconds of thinking, so the pawns are in place before it
    // rolls its 2.
    t.place(2, 1, 20);
    t.place(2, 2, 30);
    // Makes sure that there is a tie to break; with unequal scores the rest would show nothing
    // about the order.
    EXPECT_EQ(t.pawn(2, 1).GetMoveScore(2), t.pawn(2, 2).GetMoveScore(2));
    ASSERT_TRUE(t.runUntil(
        [&] { return t.pawn(2, 1).currentPosition != 20 || t.pawn(2, 2).currentPosition != 30; },
        10));
    t.rest();
    // 20 + 2: the lower pawn number wins the tie, and pawn 2 stays on 30.
    EXPECT_EQ(t.pawn(2, 1).currentPosition, 22);
    EXPECT_EQ(t.pawn(2, 2).currentPosition, 30);
}

// The delay comes from entry (counter + 1) % 100 and the value from (counter + 2) % 100. Counter
// 98 reads entries 99 and 0, and 250 reads 51 and 52.
struct CounterCase {
    int counterBefore;
    int delayEntry;
    int valueEntry;
};

TEST(TurnFlow, ComputerReadsThePreDrawnListsOneAhead) {
    for (const CounterCase c :
         {CounterCase{0, 1, 2}, CounterCase{41, 42, 43}, CounterCase{98, 99, 0},
          CounterCase{99, 0, 1}, CounterCase{250, 51, 52}}) {
        SCOPED_TRACE(c.counterBefore);
        // The two expected entries stand out from the rest, 3 seconds among delays of 2 and a 5
        // among ones, so reading a neighbouring entry fails.
        Table t(2, MyGameMode::Classic,
                botLists(1, 2.f, {{c.valueEntry, 5}}, {{c.delayEntry, 3.f}}));
        // Set during the local player's turn, before the computer reads its lists.
        t.ludo().botCounter = c.counterBefore;
        t.roll(1); // the local player cannot move: the computer's turn follows
        ASSERT_TRUE(t.runUntil([&] { return t.gm().currentPlayer->isBot; }, 5));
        const double turn = t.clock.now();
        GameDiceController& dice = t.diceAt(2);
        // The dice animation starts when the thinking time is over, so its start marks the end of
        // the delay.
        ASSERT_TRUE(t.runUntil([&] { return dice.diceAnim->activeSelf(); }, 10));
        EXPECT_NEAR(t.clock.now() - turn, 3.0, 0.1) << "thinking time entry " << c.delayEntry;
        EXPECT_EQ(dice.steps, 5) << "value entry " << c.valueEntry;
        // The counter goes up by one a roll and is not wrapped itself: 250 becomes 251, and only
        // the list index is reduced.
        EXPECT_EQ(t.ludo().botCounter, c.counterBefore + 1);
    }
}

TEST(TurnFlow, ClockRunningOutForTheLocalPlayer) {
    for (const bool practice : {true, false}) {
        SCOPED_TRACE(practice ? "practice" : "online mode, no room");
        Table t(4, MyGameMode::Classic, [practice](GameManager& gm) { gm.offlineMode = practice; });
        // Small steps matter here: the checks stand 0.2 seconds on either side of the moment the
        // warning begins.
        t.clock.fastForward = false; // the warning is checked to a frame
        auto* clock = t.gui().PlayersTimers[0]->getComponent<UpdatePlayerTimer>();
        const auto ticks = [&] {
            const auto& played = t.app.headlessAudio()->played;
            return std::count_if(played.begin(), played.end(),
                                 [](const auto& p) { return p.clip == art::sound::kClockTick; });
        };
        // A quarter is left after 15 seconds, so a turn lasts 20. The checks fall at 14.8 (no tick
        // yet), 15.2 (one tick), 19.7 (still this turn) and 20.7 seconds (time is up).
        t.clock.advance(14.8f);
        EXPECT_EQ(ticks(), 0);
        t.clock.advance(0.4f);
        EXPECT_EQ(ticks(), 1) << "the warning starts with a quarter left";
        t.clock.advance(4.5f);
        EXPECT_EQ(t.gui().currentPlayerIndex, 0);
        t.clock.advance(1.0f);
        if (practice) {
            EXPECT_EQ(t.gui().currentPlayerIndex, 0)
                << "running out does nothing in a practice match";
            // The timer stops with an empty dial, and thirty more seconds change nothing: the
            // player may still take the turn.
            EXPECT_TRUE(t.gm().stopTimer);
            EXPECT_FLOAT_EQ(clock->fill(), 0.f);
            t.clock.advance(30.f);
            EXPECT_EQ(t.gui().currentPlayerIndex, 0);
        } else {
            EXPECT_EQ(t.gui().currentPlayerIndex, 1) << "running out ends the turn";
            EXPECT_FALSE(t.diceAt(0).button()->interactable);
            // The lost turn makes no move for the player; all pawns are still in the yard.
            EXPECT_EQ(onBoard(t, 0), 0);
        }
    }
}

// The leaver is given by display position, the turns by player index. They agree with four seats,
// but with two the opponent is at position 2 and has index 1.
struct LeaveCase {
    const char* name;
    int seats;
    int leaver; // display position
    bool leaverPlaced;
    int firstTurn;   // player index on turn when the seat leaves
    int turnAfter;   // player index on turn afterwards
    // A seat is taken off once, either when it is placed or when it leaves, so a placed seat
    // leaving a table of four still gives 3. When the only opponent leaves, the last player is
    // placed as well and 0 remain.
    int activeAfter; // seats still playing
    bool matchEnds;
};

// clang-format off
const std::vector<LeaveCase> kLeaves = {
    {"the seat on turn leaves", 4, 1, false, 1, 2, 3, false},
    {"another seat leaves", 4, 2, false, 1, 1, 3, false},
    {"a placed seat leaves", 4, 2, true, 0, 0, 3, false},
    {"the only opponent leaves", 2, 2, false, 0, 0, 0, true},
};
// clang-format on

TEST(TurnFlow, SeatLeaving) {
    for (const LeaveCase& c : kLeaves) {
        SCOPED_TRACE(c.name);
        // Long thinking times keep the computers still while the seat leaves.
        Table t(c.seats, MyGameMode::Classic, botLists(1, 100.f, {}, {}, c.firstTurn));
        t.place(c.leaver, 0, 20);
        t.place(c.leaver, 1, 30);
        PlayerObject& leaver = t.seatAt(c.leaver);
        const int index = t.gui().GetPlayerPosition(leaver.id);
        // Placed before it leaves, since the placing is what lets the seat keep its panel and
        // pawns.
        if (c.leaverPlaced) {
            t.gui().SetFinishGame(leaver.id, false);
        }
        // First the seat is marked as gone, then the check counts who is still playing. In the
        // other order the check would still count the leaver, and a two-seat match would go on.
        t.gui().setPlayerDisconnected(index);
        t.gui().CheckPlayersIfShouldFinishGame();
        t.rest();
        EXPECT_EQ(t.gui().currentPlayerIndex, c.turnAfter);
        EXPECT_EQ(t.gui().ActivePlayersInRoom, c.activeAfter);
        EXPECT_EQ(t.gui().FinishWindowActive, c.matchEnds);
        if (c.matchEnds) {
            ASSERT_FALSE(t.gui().playersFinished.empty());
            EXPECT_EQ(t.gui().playersFinished[0]->id, t.gui().myId)
                << "the last one playing is placed first";
        }
        PlayerAvatarController& panel = t.panelAt(c.leaver);
        if (c.leaverPlaced) {
            EXPECT_FALSE(panel.leftRoomObject->activeSelf()) << "a placed seat keeps its panel";
            // A placed seat's pawns stay on their squares, unlike those of a seat that leaves
            // while playing.
            EXPECT_EQ(t.pawn(c.leaver, 0).currentPosition, 20);
            EXPECT_EQ(t.pawn(c.leaver, 1).currentPosition, 30);
        } else if (!c.matchEnds) {
            EXPECT_FALSE(panel.Active);
            EXPECT_TRUE(panel.leftRoomObject->activeSelf());
            EXPECT_FALSE(leaver.dice->activeSelf());
            // Pawns 0 and 1 are the ones that were put on the board.
            for (int n = 0; n < 2; ++n) {
                const LudoPawnController& p = t.pawn(c.leaver, n);
                EXPECT_EQ(p.currentPosition, -1);
                for (int at : {20, 30}) {
                    // Squares keep their own lists of pawns, so resetting a pawn's position is not
                    // enough. A leftover entry would have the square count a pawn that is back in
                    // the yard.
                    const auto& pawns = t.square(c.leaver, at).pawns;
                    EXPECT_EQ(std::count(pawns.begin(), pawns.end(), &p), 0)
                        << "a pawn back in the yard stands on no square";
                }
            }
        }
    }
}

} // namespace

namespace {

TEST(TurnFlow, AnEndedMoveSurvivesTheTurnManagerGoingFirst) {
    Table t(2, MyGameMode::Classic);
    t.place(0, 0, 10);
    t.roll(3); // the only movable pawn moves at once
    t.rest();
    LudoPawnController& pawn = t.pawn(0, 0);
    ASSERT_EQ(pawn.currentPosition, 13);
    // The delayed call must still be pending here, or destroying the turn manager would test
    // nothing.
    ASSERT_TRUE(pawn.IsInvoking("SendFinishTurn")) << "the turn ends a second after the move";
    t.clock.fastForward = false; // one short frame: gone well before the call is due
    // Removes the turn manager while the pawn's call to it is waiting; the single step after it
    // lets the removal take effect.
    t.app.destroy(&t.gui());
    t.clock.step();
    ASSERT_EQ(GameGUIController::Instance(), nullptr);
    // The board holds a pointer of its own to the turn manager, and it has to be cleared too, or
    // the delayed call would follow it to a destroyed object.
    EXPECT_EQ(t.ludo().gUIController, nullptr);
    // Three seconds take the clock past the moment the call is due, so it must have come and gone
    // without harm.
    t.runUntil([] { return false; }, 3); // the delayed end of the turn finds nobody to call
    EXPECT_FALSE(pawn.IsInvoking("SendFinishTurn"));
}

} // namespace
