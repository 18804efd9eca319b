#pragma once
// Prizes, what a placement writes to the local player's profile, and the placing of the seats
// left on a board that can no longer change.

#include "board/board_state.h"
#include "core/enums.h"
#include "core/my_player_data.h"

#include <vector>

namespace board {

/// Coins for first and second place; places after the second pay nothing.
struct Prizes {
    int first = 0;
    int second = 0;
    constexpr bool operator==(const Prizes&) const = default;
};

/// The prizes of a match of `seats` seats where every human paid `stake`, fixed at its start.
Prizes prizesFor(int seats, int stake);

/// The profile write of the local player's placement `place` (1-based): the prize as coins and
/// earnings, and a win on a two- or four-player table for first place; empty past second place.
MyPlayerData::Map placementWrite(int place, const Prizes& prizes, MyGameType type,
                                 const MyPlayerData& data);

/// How far a seat's pawns have come: the sum over its pawns of route index + 1 (0 in the yard,
/// 57 at home).
int routeProgress(const SeatState& seat);

/// The seats still playing, most progress first, ties by player index: their placements when the
/// board can no longer change.
std::vector<int> placeByProgress(const BoardState& state);

} // namespace board
