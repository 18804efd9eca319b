#pragma once
// The free-reward ladder: four coin rewards collected in order, one video each.

#include <array>

namespace rewards {

/// Coins of ladder slots 0 to 3.
inline constexpr std::array<int, 4> kLadderCoins = {200, 500, 750, 1000};

/// The slot a granted amount belongs to; -1 for any other amount.
int ladderSlotOf(int coins);

/// The lowest and highest card prize, both possible.
inline constexpr int kCardPrizeMin = 20;
inline constexpr int kCardPrizeMax = 99;

} // namespace rewards
