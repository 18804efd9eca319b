// The rule functions over plain boards: blockades whatever the arrival order, boards on which
// nothing can move any more, placing by progress, seat order and the board hash. Where the
// components apply a rule, the same case also runs on the real scene.

#include "board/move_rules.h"
#include "board/placements.h"
#include "board/seat_order.h"
#include "tests/match/plain_board.h"
#include "tests/match/table_fixture.h"

#include <string>
#include <vector>

namespace {

using board::kYard;

// Seat 2's single (pawn 2) and pair (pawns 0 and 1) on the square that is route index 12 of seat
// 0 and 38 of seat 2, in both orders of arrival: the pair landing on its own single, or the
// single put beside the pair.
const std::vector<Spot> kSingleThenPair = {{2, 2, 38}, {2, 0, 38}, {2, 1, 38}};
// The list order is the arrival order, so here the pair's two pawns come before the single.
const std::vector<Spot> kPairThenSingle = {{2, 0, 38}, {2, 1, 38}, {2, 2, 38}};

// One attempted move against the blockade on seat 0's index 12. A single on 10 passes it with a 3,
// lands on it with a 2 and stops short with a 1. A pair walks half the roll: a 4 takes it from 10
// to 12, where it may land, while a 6 would carry it to 13, past the blockade. In the last row
// seat 2's own pawn goes from 36 to 38 and is stopped by its own pair.
struct BlockCase {
    const char* name;
    std::vector<Spot> movers; // seat 0's pawns (and seat 2's pawn 3), added after the blockade
    std::vector<Link> moverPairs;
    board::PawnRef mover;
    int roll;
    bool canMove;
};

// clang-format off
const std::vector<BlockCase> kBlocks = {
    {"a single passing the pair", {{0, 3, 10}}, {}, {0, 3}, 3, false},
    {"a single landing on the pair", {{0, 3, 10}}, {}, {0, 3}, 2, false},
    {"a single stopping before the pair", {{0, 3, 10}}, {}, {0, 3}, 1, true},
    {"another seat's pair landing on the pair", {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, {0, 0}, 4, true},
    {"another seat's pair passing the pair", {{0, 0, 10}, {0, 1, 10}}, {{0, 0, 1}}, {0, 0}, 6, false},
    {"the pair's own single landing on it", {{2, 3, 36}}, {}, {2, 3}, 2, false},
};
// clang-format on

TEST(BoardRules, APairBlocksWhereverItStandsOnItsSquare) {
    for (const auto& [order, blockade] :
         {std::pair{"single then pair", kSingleThenPair}, {"pair then single", kPairThenSingle}}) {
        // The two arrival orders and the six moves make twelve cases; the expected answer depends
        // on the move alone, not on the order.
        for (const BlockCase& c : kBlocks) {
            SCOPED_TRACE(std::string(order) + ": " + c.name);
            std::vector<Spot> spots = blockade;
            // The movers go in after the blockade, so the arrival order on the blocked square
            // stays as given.
            spots.insert(spots.end(), c.movers.begin(), c.movers.end());
            std::vector<Link> links = c.moverPairs;
            // Joins seat 2's pawns 0 and 1. Pawn 2 stays single on the same square, which is what
            // makes the arrival order matter.
            links.push_back({2, 0, 1});
            const board::BoardState plain = plainBoard(MyGameMode::Master, 4, spots, links);
            EXPECT_EQ(board::canMove(plain, c.mover, c.roll), c.canMove);

            // Each case gets a fresh table, so no pawn or pair is left over from the one before.
            Table t(4, MyGameMode::Master);
            // Placing follows the order of the list, which gives the scene the same arrival order
            // as the plain board. The pairs are joined once their pawns stand on the board.
            for (const Spot& s : spots) {
                t.place(s.seat, s.pawn, s.at);
            }
            for (const Link& l : links) {
                t.pair(l.seat, l.lead, l.other);
            }
            // The turn is given to the mover's seat before its pawn is asked, as the case is about
            // that seat's own move.
            t.gm().currentPlayer = t.gui().playerObjects[static_cast<std::size_t>(c.mover.seat)];
            EXPECT_EQ(t.pawn(c.mover.seat, c.mover.pawn).CheckIfCanMove(c.roll), c.canMove)
                << "the pawn on the board agrees";
        }
    }
}

TEST(BoardRules, APairLandingOnAPairAndItsSingleCapturesAllThree) {
    for (const auto& blockade : {kSingleThenPair, kPairThenSingle}) {
        std::vector<Spot> spots = blockade;
        // Seat 0's pair has walked from 10 to 12 and its leading member arrives last.
        spots.push_back({0, 1, 12});
        // Index 12 of seat 0 is the square that seat 2 counts as 38, so five pawns stand there
        // before the arrival is resolved.
        spots.push_back({0, 0, 12});
        board::BoardState state = plainBoard(MyGameMode::Master, 4, spots, {{2, 0, 1}, {0, 0, 1}});
        // Resolves the arrival for the leading pawn and changes the state in place, so the checks
        // below read the same object.
        const board::Arrival arrival = board::arrive(state, {0, 0});
        EXPECT_TRUE(arrival.captured);
        // The capture also opens the capturing seat's home.
        EXPECT_TRUE(state.seat(0).canEnterHome);
        // Pawns 0 and 1 were the pair and pawn 2 the single; going back to the yard must also
        // dissolve the pair, leaving partner at -1.
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(state.pawn({2, n}).position, kYard) << "seat 2 pawn " << n;
            EXPECT_EQ(state.pawn({2, n}).partner, -1);
        }
        // The square must hold the capturing pair alone, still in order of arrival: pawn 1 first,
        // then the leading pawn 0.
        const auto& square = state.squares[static_cast<std::size_t>(board::squareOf(0, 12))];
        EXPECT_EQ(std::vector<board::PawnRef>(square.begin(), square.end()),
                  (std::vector<board::PawnRef>{{0, 1}, {0, 0}}));
        EXPECT_EQ(state.pawn({0, 0}).partner, 1) << "the capturing pair stays a pair";
    }
}

// A whole board and whether it is dead. The two lists before the result hold seat numbers, not
// pawns: seats whose home is already open, and seats that have stopped playing.
struct DeadCase {
    const char* name;
    MyGameMode mode;
    int seats;
    std::vector<Spot> spots; // pawns not listed are at home
    std::vector<Link> links;
    std::vector<int> canEnterHome;
    std::vector<int> notPlaying;
    bool dead;
};

/// Every pawn of the given seats parked on the last square before their locked home.
std::vector<Spot> parked(const std::vector<int>& seats) {
    // In the modes with a lock these pawns have no move until the seat's home opens, which makes
    // this the base for most dead boards.
    std::vector<Spot> out;
    for (int seat : seats) {
        for (int n = 0; n < 4; ++n) {
            out.push_back({seat, n, board::kLastCommonIndex});
        }
    }
    return out;
}

// Returns the list with some pawns moved elsewhere, keeping its order. A change for a pawn that is
// not in the list has no effect, so the base list must already name it: parked({0, 1}) with {{0,
// 2, kYard}} sends just seat 0's pawn 2 back to the yard.
std::vector<Spot> with(std::vector<Spot> spots, const std::vector<Spot>& changes) {
    for (const Spot& c : changes) {
        for (Spot& s : spots) {
            if (s.seat == c.seat && s.pawn == c.pawn) {
                s.at = c.at;
            }
        }
    }
    return spots;
}

// Two seats face each other: seat 1 walks display position 2's route. Seat 1's route index 50
// is seat 0's 24.
// clang-format off
const std::vector<DeadCase> kDead = {
    {"Quick: every pawn parked before its locked home", MyGameMode::Quick, 2, parked({0, 1}), {}, {}, {}, true},
    {"Quick: a yard pawn that a six brings out", MyGameMode::Quick, 2, with(parked({0, 1}), {{0, 2, kYard}}), {}, {}, {}, false},
    {"Quick: a pawn one square short of the lock", MyGameMode::Quick, 2, with(parked({0, 1}), {{1, 3, 49}}), {}, {}, {}, false},
    {"Quick: a seat whose home is open", MyGameMode::Quick, 2, parked({0, 1}), {}, {1}, {}, false},
    {"Quick: four seats parked", MyGameMode::Quick, 4, parked({0, 1, 2, 3}), {}, {}, {}, true},
    {"a placed seat's pawns do not count", MyGameMode::Quick, 4, with(parked({0, 1, 2, 3}), {{3, 0, 10}}), {}, {}, {3}, true},
    {"nobody left playing", MyGameMode::Quick, 2, parked({0, 1}), {}, {}, {0, 1}, false},
    {"Classic has no lock: parked pawns walk on", MyGameMode::Classic, 2, parked({0, 1}), {}, {}, {}, false},
    {"Master: a pair two squares short of the lock moves on even rolls", MyGameMode::Master, 2,
     with(parked({0, 1}), {{1, 0, 48}, {1, 1, 48}}), {{1, 0, 1}}, {}, {}, false},
    {"Master: pairs parked at the lock, a single blocked behind one", MyGameMode::Master, 2,
     {{1, 0, 50}, {1, 1, 50}, {1, 2, 50}, {1, 3, 50}, {0, 0, 23}}, {{1, 0, 1}, {1, 2, 3}}, {0}, {}, true},
    {"Master: the same single once past the pairs", MyGameMode::Master, 2,
     {{1, 0, 50}, {1, 1, 50}, {1, 2, 50}, {1, 3, 50}, {0, 0, 25}}, {{1, 0, 1}, {1, 2, 3}}, {0}, {}, false},
};
// clang-format on

TEST(BoardRules, ABoardIsDeadWhenNoSeatPlayingCanMoveAnyRoll) {
    // The last two cases turn on one blockade: seat 1's pairs on its index 50 stand on seat 0's
    // 24. A single of seat 0 on 23 would have to pass them with any roll above 1 and may not land
    // on them with a 1, so the board is dead although its home is open. From 25 the pairs are
    // behind it and it can walk on.
    for (const DeadCase& c : kDead) {
        SCOPED_TRACE(c.name);
        // Starts with all four pawns of each seat at home, so that with finds an entry for each
        // pawn a case names and the others have no move left.
        std::vector<Spot> spots;
        for (int seat = 0; seat < c.seats; ++seat) {
            for (int n = 0; n < 4; ++n) {
                spots.push_back({seat, n, board::kHomeIndex});
            }
        }
        spots = with(spots, c.spots);
        board::BoardState state = plainBoard(c.mode, c.seats, spots, c.links);
        // The flags are set after building, because the board is built from positions and pairs
        // alone.
        for (int seat : c.canEnterHome) {
            state.seat(seat).canEnterHome = true;
        }
        for (int seat : c.notPlaying) {
            state.seat(seat).playing = false;
        }
        // A board with nobody left playing is expected not to be dead, so the answer needs at
        // least one playing seat as well as the lack of moves.
        EXPECT_EQ(board::isDeadPosition(state), c.dead);
    }
}

TEST(BoardRules, PlacesByProgressTiesBySeatOrder) {
    struct Row {
        const char* name;
        // Position 0 is the start square and must beat the yard: seat 1 with one pawn there is
        // placed first, while the other seats, all at nothing, follow in seat order. In the sums
        // case seat 3 has pawns on 10 and 11, which together outweigh seat 0's single pawn on 20.
        std::vector<Spot> spots; // 4 seats; pawns not listed stay in the yard
        std::vector<int> notPlaying;
        std::vector<int> places;
    };
    const std::vector<Row> rows = {
        {"all equal: seat order", {}, {}, {0, 1, 2, 3}},
        {"further first", {{2, 0, 10}, {1, 0, 3}}, {}, {2, 1, 0, 3}},
        {"sums over the pawns", {{0, 0, 20}, {3, 0, 10}, {3, 1, 11}}, {}, {3, 0, 1, 2}},
        {"a yard pawn counts nothing, the start square one", {{1, 0, 0}}, {}, {1, 0, 2, 3}},
        {"placed seats are left out", {{2, 0, 40}}, {2, 0}, {1, 3}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        board::BoardState state = plainBoard(MyGameMode::Quick, 4, r.spots);
        // Seats 2 and 0 are switched off in the last row, so seat 2's pawn on 40 earns no place
        // and the result has two entries.
        for (int seat : r.notPlaying) {
            state.seat(seat).playing = false;
        }
        EXPECT_EQ(board::placeByProgress(state), r.places);
    }
}

TEST(BoardRules, SeatOrderIsTheSameWhateverTheJoinOrder) {
    const std::vector<std::string> joined = {"mia", "_BOT1", "Mia", "_BOT0"};
    const std::vector<std::string> rejoined = {"_BOT0", "Mia", "mia", "_BOT1"};
    std::vector<std::string> a;
    // The function returns indexes into the list it was given: 2, 3, 1, 0 for the first list and
    // 1, 0, 3, 2 for the second. They are turned back into names, because indexes of different
    // lists cannot be compared.
    for (int i : board::seatOrderById(joined)) {
        a.push_back(joined[static_cast<std::size_t>(i)]);
    }
    std::vector<std::string> b;
    for (int i : board::seatOrderById(rejoined)) {
        b.push_back(rejoined[static_cast<std::size_t>(i)]);
    }
    // This order treats "Mia" and "mia" as different ids; ignoring case would make them a tie that
    // the join order might decide.
    EXPECT_EQ(a, (std::vector<std::string>{"Mia", "_BOT0", "_BOT1", "mia"}))
        << "by character codes: capitals before '_' before small letters";
    EXPECT_EQ(a, b);
}

TEST(BoardRules, NextSeatSkipsSeatsThatNoLongerPlay) {
    struct Row {
        int current;
        std::vector<bool> playing;
        int next;
    };
    // The search goes upwards and wraps round: from seat 2 with just 1 and 2 playing it passes 3
    // and 0 and ends at 1. When no other seat plays, the last row expects the current seat itself.
    for (const Row& r :
         {Row{0, {true, true, true, true}, 1}, Row{3, {true, true, true, true}, 0},
          Row{0, {true, false, true, true}, 2}, Row{2, {false, true, true, false}, 1},
          Row{1, {false, true, false, false}, 1}}) {
        EXPECT_EQ(board::nextSeat(r.current, r.playing), r.next) << "from " << r.current;
    }
    // The arguments are the number of seats, the local seat and whether two seats face each other.
    // The local seat comes first at position 0 and the others follow in seat order. For two
    // neighbours seat 0 sees seat 1 at position 1, while seat 1 sees seat 0 at position 3, one
    // quarter back.
    EXPECT_EQ(board::usedDisplayPositions(2, 0, true), (std::vector<int>{0, 2}));
    EXPECT_EQ(board::usedDisplayPositions(2, 0, false), (std::vector<int>{0, 1}));
    EXPECT_EQ(board::usedDisplayPositions(2, 1, false), (std::vector<int>{0, 3}));
    EXPECT_EQ(board::usedDisplayPositions(3, 0, true), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(board::usedDisplayPositions(3, 2, true), (std::vector<int>{0, 2, 3}));
}

TEST(BoardRules, EveryDeviceSeesTheSameDistancesBetweenTheSeats) {
    // Seat a's start lies (position of b - position of a) quarters before seat b's on every
    // device, whichever seat the device shows at the bottom; captures depend on it.
    for (const auto& [seats, diagonal] :
         {std::pair{2, true}, std::pair{2, false}, std::pair{3, true}, std::pair{4, true}}) {
        // The outer index is the local seat of a device, the inner one a seat, and the value is
        // the position at which that device shows the seat.
        std::vector<std::vector<int>> byDevice;
        for (int local = 0; local < seats; ++local) {
            const std::vector<int> used = board::usedDisplayPositions(seats, local, diagonal);
            std::vector<int> positionOf(static_cast<std::size_t>(seats));
            for (int k = 0; k < seats; ++k) {
                // The used positions start from the local seat, so they are sorted back by seat
                // number. With three seats and local seat 2 the positions 0, 2, 3 go to seats 2,
                // 0, 1, which gives {2, 3, 0}.
                positionOf[static_cast<std::size_t>((local + k) % seats)] =
                    used[static_cast<std::size_t>(k)];
            }
            byDevice.push_back(positionOf);
        }
        for (int a = 0; a < seats; ++a) {
            for (int b = 0; b < seats; ++b) {
                // Quarters from seat a to seat b, from 0 to 3. The remainder of a negative number
                // is negative in C++, so 4 is added before the second remainder: from position 3
                // to 0 the difference -3 becomes 1.
                const auto gap = [&](const std::vector<int>& at) {
                    return ((at[static_cast<std::size_t>(b)] - at[static_cast<std::size_t>(a)]) %
                                4 +
                            4) %
                           4;
                };
                // The first device serves as the reference, so agreement with it means that the
                // devices agree with each other.
                for (const auto& device : byDevice) {
                    EXPECT_EQ(gap(device), gap(byDevice[0]))
                        << seats << " seats, from " << a << " to " << b;
                }
            }
        }
    }
}

TEST(BoardRules, TheHashFollowsTheBoardAndNothingElse) {
    // Seats 0 and 1 share one square here, because arrival order can be seen in the state just
    // where a square holds more than one pawn.
    const std::vector<Spot> spots = {{0, 0, 20}, {1, 0, sameSquareFor(1, 20)}, {2, 3, 40}};
    const board::BoardState base = plainBoard(MyGameMode::Master, 4, spots);
    // A fixed value: devices on other platforms and compilers must get the same one.
    EXPECT_EQ(board::stateHash(base), 0x792edbc563de93a1ull);
    // Two boards built separately from the same spots must agree, so nothing tied to one object,
    // such as an address, may enter the hash.
    EXPECT_EQ(board::stateHash(plainBoard(MyGameMode::Master, 4, spots)), board::stateHash(base));

    board::BoardState counted = base;
    // The count is changed while the pawns' positions stay as they are, so this shows that the
    // field itself is not hashed.
    counted.seat(2).finishedPawns = 3;
    EXPECT_EQ(board::stateHash(counted), board::stateHash(base))
        << "pawns home are counted only by the device that plays the seat";

    // The same three positions with the first two pawns swapped, so the order on the shared square
    // is the one difference.
    const std::vector<Spot> otherOrder = {{1, 0, sameSquareFor(1, 20)}, {0, 0, 20}, {2, 3, 40}};
    // Each copy below differs from the base in a single field, so a failure names the field the
    // hash overlooks.
    board::BoardState moved = base;
    moved.pawn({2, 3}).position = 41;
    board::BoardState unlocked = base;
    unlocked.seat(1).canEnterHome = true;
    board::BoardState turn = base;
    turn.currentSeat = 1;
    const std::vector<std::pair<const char*, board::BoardState>> changes = {
        {"arrival order", plainBoard(MyGameMode::Master, 4, otherOrder)},
        {"a pawn moved", moved},
        {"a home opened", unlocked},
        {"the turn passed", turn},
        {"another variant", plainBoard(MyGameMode::Quick, 4, spots)},
    };
    for (const auto& [what, changed] : changes) {
        EXPECT_NE(board::stateHash(changed), board::stateHash(base)) << what;
    }
}

} // namespace
