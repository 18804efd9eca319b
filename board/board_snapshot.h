#pragma once
// The plain board read from the match scene: the seats of the game state and the pawns and
// squares of the rules controller.

#include "board/board_state.h"

class LudoGameController;
class LudoPawnController;

namespace board {

/// The rules of the running match: its variant, with the home lock as the match set it.
ModeRules sceneRules();

/// The board as the scene holds it now. Every seat counts as playing; the turn manager knows
/// which ones are placed or gone.
BoardState sceneBoard(const LudoGameController& ludo);

/// The pawn's reference in the plain board.
PawnRef refOf(const LudoPawnController& pawn);

/// The pawn is part of the board (its seat exists).
bool onBoard(const BoardState& state, PawnRef ref);

} // namespace board
