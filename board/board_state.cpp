/*
 * Turns a game mode into rule switches and reduces a board to one number for comparison. stateHash
 * feeds the fields to Fnv1a in a fixed order, so adding, dropping or reordering a field changes
 * the result, and devices that compare hashes must all use the same sequence.
 */
#include "board/board_state.h"

namespace board {

ModeRules rulesFor(MyGameMode mode) {
    ModeRules rules;
    rules.pairs = mode == MyGameMode::Master;
    rules.homeLock = mode == MyGameMode::Master || mode == MyGameMode::Quick;
    rules.finishCount = mode == MyGameMode::Quick ? 1 : 4;
    return rules;
}

namespace {

/// 64-bit FNV-1a, fed one 32-bit value at a time, low byte first.
class Fnv1a {
public:
    void add(std::int64_t value) {
        // Keeps the low 32 bits: 6 feeds the bytes 6, 0, 0, 0 and -1 feeds four 0xff bytes.
        auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) {
            hash_ ^= bits & 0xffu;
            hash_ *= kPrime;
            bits >>= 8;
        }
    }
    std::uint64_t value() const { return hash_; }

private:
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

} // namespace

std::uint64_t stateHash(const BoardState& state) {
    Fnv1a h;
    h.add(state.rules.pairs ? 1 : 0);
    h.add(state.rules.homeLock ? 1 : 0);
    h.add(state.rules.finishCount);
    h.add(state.currentSeat);
    h.add(static_cast<std::int64_t>(state.seats.size()));
    for (const SeatState& seat : state.seats) {
        h.add(seat.displayPosition);
        h.add(seat.canEnterHome ? 1 : 0);
        h.add(seat.playing ? 1 : 0);
        for (const PawnState& pawn : seat.pawns) {
            h.add(pawn.position);
            h.add(pawn.partner);
            h.add(pawn.leads ? 1 : 0);
        }
    }
    for (const auto& square : state.squares) {
        // The length goes in before the pawns. Without it, a pawn on one square and the same pawn
        // on the next would feed identical bytes.
        h.add(static_cast<std::int64_t>(square.size()));
        for (const PawnRef& ref : square) {
            h.add(ref.seat);
            h.add(ref.pawn);
        }
    }
    return h.value();
}

} // namespace board
