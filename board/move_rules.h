#pragma once
// The move rules over the plain board: which pawns may move a roll, the computer's score of a
// move, what happens when a pawn comes to rest, and whether a board can still change at all.

#include "board/board_state.h"

#include <vector>

namespace board {

/// The pawn may move `roll` (1-6): a six brings it out of the yard; a pair moves half an even
/// roll; pairs block every pawn from passing and are landed on only by another seat's pair; home
/// is reached by the exact count; under the home lock the home stretch needs a capture first.
bool canMove(const BoardState& state, PawnRef pawn, int roll);

/// The pawns of a seat that may move `roll`, in pawn order.
std::vector<PawnRef> movablePawns(const BoardState& state, int seat, int roll);

/// The computer's score of a move that canMove allows; the highest score is played.
int moveScore(const BoardState& state, PawnRef pawn, int roll);

/// What one pawn coming to rest on its square does to the board, in the order it happens.
struct Arrival {
    enum class Kind {
        Dissolve, // the mover's pair falls apart; `other` is the partner
        FormPair, // the mover and `other` become a pair, the mover leading
        Capture,  // `other` goes back to its yard (with its partner) and leaves the square
    };
    struct Effect {
        Kind kind = Kind::Dissolve;
        PawnRef other;
    };
    /// The mover is the second member of a pair; the leading member completes the move.
    bool leftToLeader = false;
    /// The move is complete: the turn may go on (false while a dissolving pair waits for its
    /// second member).
    bool completed = true;
    std::vector<Effect> effects;
    bool captured = false; // earns another roll and opens the mover's home
    bool home = false;     // the mover stands on its final square
};

/// Applies the arrival of `pawn`, which must already be the last entry of its square, to the
/// board and says what happened.
Arrival arrive(BoardState& state, PawnRef pawn);

/// A seat with this many pawns home is placed.
bool seatHasFinished(const ModeRules& rules, int finishedPawns);

/// Whether a variant's board can ever stall: without pairs and the home lock a pawn on the
/// track can always step one square and a yard pawn comes out on a six.
constexpr bool canStall(const ModeRules& rules) {
    return rules.pairs || rules.homeLock;
}

/// No seat still playing has a move for any roll 1-6: nothing on the board can change again.
bool isDeadPosition(const BoardState& state);

} // namespace board
