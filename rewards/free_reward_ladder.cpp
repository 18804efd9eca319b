/*
 * Finds an amount's slot by exact match: 750 gives 2, 600 gives -1.
 */
#include "rewards/free_reward_ladder.h"

namespace rewards {

int ladderSlotOf(int coins) {
    for (std::size_t i = 0; i < kLadderCoins.size(); ++i) {
        if (kLadderCoins[i] == coins) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace rewards
