#include "board/move_rules.h"

#include <algorithm>

namespace board {

namespace {

/// The seat of a blockade pair standing on the square, or -1. The members of a pair may stand
/// anywhere in the square's list (a pair can arrive on an own single), so every entry counts.
int pairSeatOn(const BoardState& state, const SquarePawns& square) {
    for (const PawnRef& ref : square) {
        if (state.pawn(ref).partner >= 0) {
            return ref.seat;
        }
    }
    return -1;
}

bool inPair(const PawnState& pawn) {
    return pawn.partner >= 0;
}

/// Steps the pawn itself walks for a roll: half the roll for a pair.
int walkedSteps(const PawnState& pawn, int roll) {
    return inPair(pawn) ? roll / 2 : roll;
}

const SquarePawns& squareList(const BoardState& state, int square) {
    static const SquarePawns kNone;
    return square >= 0 && square < kSquareCount ? state.squares[static_cast<std::size_t>(square)]
                                                : kNone;
}

const SquarePawns& squareAt(const BoardState& state, int seat, int routeIndex) {
    return squareList(state, squareOf(state.seat(seat).displayPosition, routeIndex));
}

/// Sends a captured pawn and its partner back to the yard; both stay single.
void sendToYard(BoardState& state, PawnRef ref) {
    PawnState& pawn = state.pawn(ref);
    pawn.position = kYard;
    if (inPair(pawn)) {
        PawnState& partner = state.pawn({ref.seat, pawn.partner});
        partner.position = kYard;
        partner.partner = -1;
        partner.leads = false;
    }
    pawn.partner = -1;
    pawn.leads = false;
}

} // namespace

bool canMove(const BoardState& state, PawnRef ref, int roll) {
    const PawnState& pawn = state.pawn(ref);
    if (pawn.position < 0) {
        return roll == 6;
    }
    if (inPair(pawn) && roll % 2 != 0) {
        return false;
    }
    const int steps = walkedSteps(pawn, roll);
    const int target = pawn.position + steps;
    if (target < kRouteLength) {
        const int pairSeat = pairSeatOn(state, squareAt(state, ref.seat, target));
        if (pairSeat >= 0) {
            // Only another seat's pair may land on a pair.
            return inPair(pawn) && pairSeat != ref.seat;
        }
    }
    for (int i = 1; i <= steps; ++i) {
        const int at = pawn.position + i;
        if (at < kRouteLength && pairSeatOn(state, squareAt(state, ref.seat, at)) >= 0) {
            return false; // a pair blocks every pawn
        }
    }
    if (pawn.position == kHomeIndex || target > kHomeIndex) {
        return false;
    }
    if (target <= kLastCommonIndex) {
        return true;
    }
    return !state.rules.homeLock || state.seat(ref.seat).canEnterHome;
}

std::vector<PawnRef> movablePawns(const BoardState& state, int seat, int roll) {
    std::vector<PawnRef> out;
    for (int n = 0; n < kPawnsPerSeat; ++n) {
        if (canMove(state, {seat, n}, roll)) {
            out.push_back({seat, n});
        }
    }
    return out;
}

int moveScore(const BoardState& state, PawnRef ref, int roll) {
    const PawnState& pawn = state.pawn(ref);
    if (pawn.position < 0) {
        return roll == 6 ? 300 : 0;
    }
    // Racing for one pawn home: once home is open, any move is worth making.
    if (state.rules.finishCount == 1 && state.currentSeat >= 0 &&
        state.currentSeat < static_cast<int>(state.seats.size()) &&
        state.seat(state.currentSeat).canEnterHome) {
        return 500;
    }
    const int target = pawn.position + walkedSteps(pawn, roll);
    if (target == kHomeIndex) {
        return 1000;
    }
    if (target < 0 || target >= kRouteLength) {
        return 0;
    }
    const int displayPosition = state.seat(ref.seat).displayPosition;
    const bool fromProtected = isProtectedSquare(squareOf(displayPosition, pawn.position));
    const int to = squareOf(displayPosition, target);
    if (!fromProtected && isProtectedSquare(to)) {
        return 400;
    }
    bool own = false;
    bool other = false;
    for (const PawnRef& there : squareList(state, to)) {
        (there.seat == ref.seat ? own : other) = true;
    }
    if (own) {
        return 700;
    }
    if (other) {
        return 500;
    }
    return fromProtected ? -100 : 0;
}

Arrival arrive(BoardState& state, PawnRef ref) {
    Arrival arrival;
    PawnState& pawn = state.pawn(ref);
    SeatState& seat = state.seat(ref.seat);
    arrival.home = pawn.position == kHomeIndex;
    // The leading member completes the move for both, except at home: there the pair falls
    // apart and each member counts itself, whichever arrives first.
    if (inPair(pawn) && !pawn.leads && !arrival.home) {
        arrival.leftToLeader = true;
        return arrival;
    }
    const int at = squareOf(seat.displayPosition, pawn.position);
    if (at < 0 || at >= kSquareCount) {
        return arrival; // not on the board
    }
    SquarePawns& here = state.squares[static_cast<std::size_t>(at)];
    // Pawns at home are out of play: a pair arriving there falls apart like on a protected
    // square, so each pawn is counted home on its own and no pair forms there.
    if (isProtectedSquare(at) || arrival.home) {
        if (inPair(pawn)) {
            const PawnRef partner{ref.seat, pawn.partner};
            // Whichever member arrives last completes the move, so the turn always goes on.
            arrival.completed = std::find(here.begin(), here.end(), partner) != here.end();
            PawnState& other = state.pawn(partner);
            other.partner = -1;
            other.leads = false;
            pawn.partner = -1;
            pawn.leads = false;
            arrival.effects.push_back({Arrival::Kind::Dissolve, partner});
        }
        return arrival;
    }
    for (int i = static_cast<int>(here.size()) - 2; i >= 0; --i) {
        if (i >= static_cast<int>(here.size())) {
            continue;
        }
        const PawnRef other = here[static_cast<std::size_t>(i)];
        if (other.seat == ref.seat) {
            // A pawn already in a pair keeps its partner: pairs are two pawns, linked both ways.
            PawnState& mate = state.pawn(other);
            if (state.rules.pairs && !inPair(pawn) && !inPair(mate)) {
                pawn.partner = other.pawn;
                pawn.leads = true;
                mate.partner = ref.pawn;
                mate.leads = false;
                arrival.effects.push_back({Arrival::Kind::FormPair, other});
            }
            continue;
        }
        const auto sameSeat = std::count_if(here.begin(), here.end(),
                                            [&](const PawnRef& p) { return p.seat == other.seat; });
        // Two pawns of a seat are safe unless pairs are in play (then pairs capture pairs).
        if (sameSeat == 1 || state.rules.pairs) {
            arrival.captured = true;
            seat.canEnterHome = true;
            arrival.effects.push_back({Arrival::Kind::Capture, other});
            sendToYard(state, other);
            here.erase(std::find(here.begin(), here.end(), other));
        }
    }
    return arrival;
}

bool seatHasFinished(const ModeRules& rules, int finishedPawns) {
    return finishedPawns == rules.finishCount;
}

bool isDeadPosition(const BoardState& state) {
    if (!canStall(state.rules)) {
        return false;
    }
    bool anyPlaying = false;
    for (int seat = 0; seat < static_cast<int>(state.seats.size()); ++seat) {
        if (!state.seat(seat).playing) {
            continue;
        }
        anyPlaying = true;
        for (int roll = 1; roll <= 6; ++roll) {
            if (!movablePawns(state, seat, roll).empty()) {
                return false;
            }
        }
    }
    return anyPlaying;
}

} // namespace board
