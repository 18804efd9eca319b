/*
 * Works out what a match pays and in which order unfinished seats are placed. The prizes go into
 * placementWrite, which turns them into new profile values but sends nothing itself;
 * placeByProgress ranks seats by their routeProgress.
 */
#include "board/placements.h"

#include <algorithm>
#include <string>

namespace board {

// For two to four seats the prizes add up to the stakes paid in: four seats at 100 pay 300 and
// 100, three pay 200 and 100.
Prizes prizesFor(int seats, int stake) {
    switch (seats) {
    case 2:
        return {2 * stake, 0};
    case 3:
        return {2 * stake, stake};
    case 4:
        return {3 * stake, stake};
    default:
        return {stake, 0};
    }
}

// The values are new totals, not increments, so `data` must hold the current coins, earnings and
// wins.
MyPlayerData::Map placementWrite(int place, const Prizes& prizes, MyGameType type,
                                 const MyPlayerData& data) {
    if (place != 1 && place != 2) {
        return {};
    }
    const int prize = place == 1 ? prizes.first : prizes.second;
    MyPlayerData::Map change = {
        {std::string(MyPlayerData::CoinsKey), std::to_string(data.GetCoins() + prize)},
        {std::string(MyPlayerData::TotalEarningsKey),
         std::to_string(data.GetTotalEarnings() + prize)},
    };
    if (place == 1 && type == MyGameType::TwoPlayer) {
        change[std::string(MyPlayerData::TwoPlayerWinsKey)] =
            std::to_string(data.GetTwoPlayerWins() + 1);
    } else if (place == 1 && type == MyGameType::FourPlayer) {
        change[std::string(MyPlayerData::FourPlayerWinsKey)] =
            std::to_string(data.GetFourPlayerWins() + 1);
    }
    return change;
}

// A yard pawn stands at position -1 and adds nothing. Pawns at -1, -1, 9 and 56 give 0 + 0 + 10 +
// 57 = 67.
int routeProgress(const SeatState& seat) {
    int sum = 0;
    for (const PawnState& pawn : seat.pawns) {
        sum += pawn.position + 1;
    }
    return sum;
}

std::vector<int> placeByProgress(const BoardState& state) {
    std::vector<int> order;
    for (int seat = 0; seat < static_cast<int>(state.seats.size()); ++seat) {
        if (state.seat(seat).playing) {
            order.push_back(seat);
        }
    }
    // The list was filled in index order, and a stable sort keeps that order between equal seats.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return routeProgress(state.seat(a)) > routeProgress(state.seat(b));
    });
    return order;
}

} // namespace board
