#pragma once
// The common seat order of a match and the passing of turns, the same on every device.

#include <string>
#include <vector>

namespace board {

/// The seats' order by backend id: entry k is the index into `ids` of the seat that gets player
/// index k. A stable exchange sort comparing character codes, so every device that sorts the
/// same ids gets the same player indices, whatever order the opponents joined in.
std::vector<int> seatOrderById(const std::vector<std::string>& ids);

/// The seat after `current` that still takes turns, wrapping around. When none does, the search
/// stops after one round on the seat it tried last.
int nextSeat(int current, const std::vector<bool>& playing);

/// Display positions used by a match of `seats` seats, in the order the seats take them starting
/// from the local one (player index `localIndex`): the local player is always at 0; two seats sit
/// face to face on the diagonal or side by side (to the left or the right). Three seats keep the
/// places they have on a four-seat board, turned to the local one, so that every device sees the
/// same distances between the seats' start squares (captures depend on them); one place stays
/// empty.
std::vector<int> usedDisplayPositions(int seats, int localIndex, bool secondOnDiagonal);

} // namespace board
