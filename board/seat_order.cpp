/*
 * Computes who sits where and who plays next, from the arguments alone, so equal input gives equal
 * results on every device. Player indices come from seatOrderById; nextSeat and
 * usedDisplayPositions then work on those indices.
 */
#include "board/seat_order.h"

#include <algorithm>
#include <numeric>

namespace board {

std::vector<int> seatOrderById(const std::vector<std::string>& ids) {
    std::vector<int> order(ids.size());
    std::iota(order.begin(), order.end(), 0);
    for (std::size_t pass = 0; pass < order.size(); ++pass) {
        for (std::size_t j = 0; j + 1 < order.size(); ++j) {
            const std::string& left = ids[static_cast<std::size_t>(order[j])];
            const std::string& right = ids[static_cast<std::size_t>(order[j + 1])];
            // Only a strictly greater id moves back, so equal ids keep their order. Ids "c", "a",
            // "b" turn 0,1,2 into 1,0,2 and then 1,2,0.
            if (left.compare(right) > 0) {
                std::swap(order[j], order[j + 1]);
            }
        }
    }
    return order;
}

int nextSeat(int current, const std::vector<bool>& playing) {
    const int seats = static_cast<int>(playing.size());
    if (seats == 0) {
        return current;
    }
    int seat = current;
    int v = current + 1;
    for (int tries = 0; tries < seats; ++tries, ++v) {
        // Adding `seats` before the second remainder keeps a negative `v` in range: -1 with four
        // seats gives 3. The current seat is tried last, so a lone player follows itself.
        seat = ((v % seats) + seats) % seats;
        if (playing[static_cast<std::size_t>(seat)]) {
            return seat;
        }
    }
    return seat;
}

std::vector<int> usedDisplayPositions(int seats, int localIndex, bool secondOnDiagonal) {
    if (seats == 2) {
        // Side by side, the other seat is one place on for the first seat and one place back
        // for the second.
        return secondOnDiagonal  ? std::vector<int>{0, 2}
               : localIndex == 0 ? std::vector<int>{0, 1}
                                 : std::vector<int>{0, 3};
    }
    if (seats < 2 || seats > 4) {
        return {0};
    }
    std::vector<int> used;
    for (int k = 0; k < seats; ++k) {
        const int seat = (localIndex + k) % seats;
        // The distance is taken on four places even for three seats. With local index 1, seats 1,
        // 2 and 0 get 0, 1 and 3, and place 2 stays empty.
        used.push_back(((seat - localIndex) % 4 + 4) % 4);
    }
    return used;
}

} // namespace board
