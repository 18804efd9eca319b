#pragma once
// The board as plain data: every seat's four pawns by route index, the blockade pairs, the home
// locks and who stands on each square in order of arrival. The move rules, seat order and
// placements are free functions over it, so they can be checked without a scene, and its hash
// lets several devices compare their boards.

#include "grid/board_grid.h"
#include "core/enums.h"

#include <array>
#include <cstdint>
#include <vector>

namespace board {

inline constexpr int kYard = -1;
inline constexpr int kHomeIndex = kRouteLength - 1; // 56, the final square
inline constexpr int kPawnsPerSeat = 4;
/// The 52 ring squares, then each display position's six home-stretch squares.
inline constexpr int kSquareCount = kRingLength + 4 * kHomeStretchLength;

/// One pawn of one seat: player index and pawn number (0-3).
struct PawnRef {
    int seat = 0;
    int pawn = 0;
    constexpr bool operator==(const PawnRef&) const = default;
};

/// Where a pawn stands and whether it is one member of a blockade pair.
struct PawnState {
    int position = kYard; // route index; kYard in the yard, kHomeIndex at home
    int partner = -1;     // pawn number of the other member of its pair, -1 when single
    bool leads = false;   // the member that completes the pair's moves
};

/// One seat of the match.
struct SeatState {
    int displayPosition = 0; // whose route its pawns walk
    std::array<PawnState, kPawnsPerSeat> pawns{};
    bool canEnterHome = false; // has captured once (matters under the home lock)
    int finishedPawns = 0;     // counted by the device that plays the seat
    bool playing = true;       // neither placed nor gone
};

/// What the rule variant changes.
struct ModeRules {
    bool pairs = false;    // two pawns of a seat on an open square form a blockade pair
    bool homeLock = false; // the home stretch opens with the seat's first capture
    int finishCount = 4;   // pawns home that place a seat
};

/// The rules of a variant: pairs in Master, the home lock in Master and Quick, one pawn home
/// placing a seat in Quick.
ModeRules rulesFor(MyGameMode mode);

/// The whole board of a match.
struct BoardState {
    ModeRules rules;
    int currentSeat = 0;
    std::vector<SeatState> seats; // by player index
    /// Pawns on each square in order of arrival (the last one arrived last).
    std::array<std::vector<PawnRef>, kSquareCount> squares{};

    PawnState& pawn(PawnRef ref) {
        return seats[static_cast<std::size_t>(ref.seat)].pawns[static_cast<std::size_t>(ref.pawn)];
    }
    const PawnState& pawn(PawnRef ref) const {
        return seats[static_cast<std::size_t>(ref.seat)].pawns[static_cast<std::size_t>(ref.pawn)];
    }
    SeatState& seat(int index) { return seats[static_cast<std::size_t>(index)]; }
    const SeatState& seat(int index) const { return seats[static_cast<std::size_t>(index)]; }
};

/// The square of route index `routeIndex` (0 .. kHomeIndex) of a display position.
constexpr int squareOf(int displayPosition, int routeIndex) {
    if (routeIndex <= kLastCommonIndex) {
        return ringIndexOf(displayPosition, routeIndex);
    }
    return kRingLength + displayPosition * kHomeStretchLength + routeIndex - kLastCommonIndex - 1;
}

/// Start squares and stars; no home-stretch square is protected.
constexpr bool isProtectedSquare(int square) {
    return square < kRingLength && isProtectedRingIndex(square);
}

/// A hash of the board that is the same on every platform (64-bit FNV-1a over the fields in a
/// fixed order). The finished-pawn counts are left out: a device counts them only for the seats
/// it plays itself.
std::uint64_t stateHash(const BoardState& state);

} // namespace board
