#pragma once
// The board as plain data: every seat's four pawns by route index, the blockade pairs, the home
// locks and who stands on each square in order of arrival. The move rules, seat order and
// placements are free functions over it, so they can be checked without a scene, and its hash
// lets several devices compare their boards.

#include "core/enums.h"
#include "grid/board_grid.h"

#include <algorithm>
#include <array>
#include <cstddef>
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

/// The pawns on one square in order of arrival (the last one arrived last). A square holds at
/// most every pawn of the board, so the list lives inline: reading a board allocates nothing.
class SquarePawns {
public:
    static constexpr int kCapacity = 4 * kPawnsPerSeat;

    // The entries past size() are never read, so they are left unset.
    SquarePawns() {} // NOLINT(cppcoreguidelines-pro-type-member-init)

    const PawnRef* begin() const { return refs_; }
    const PawnRef* end() const { return refs_ + count_; }
    PawnRef* begin() { return refs_; }
    PawnRef* end() { return refs_ + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const PawnRef& operator[](std::size_t i) const { return refs_[i]; }
    /// Adds a pawn at the end; a pawn more than the board holds is not kept.
    void push_back(PawnRef ref) {
        if (count_ < kCapacity) {
            refs_[count_++] = ref;
        }
    }
    /// Removes the entry at `at`; the others keep their order.
    void erase(const PawnRef* at) {
        PawnRef* out = refs_ + (at - refs_);
        for (PawnRef* next = out + 1; next != end(); ++out, ++next) {
            *out = *next;
        }
        --count_;
    }
    bool operator==(const SquarePawns& o) const {
        return std::equal(begin(), end(), o.begin(), o.end());
    }

private:
    std::uint8_t count_ = 0;
    union {
        PawnRef refs_[kCapacity];
    };
};

/// The whole board of a match.
struct BoardState {
    ModeRules rules;
    int currentSeat = 0;
    std::vector<SeatState> seats; // by player index
    /// Pawns on each square in order of arrival.
    std::array<SquarePawns, kSquareCount> squares;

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
