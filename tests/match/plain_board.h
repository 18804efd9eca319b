#pragma once
// Plain boards for the rule functions: four seats, seat q at display position q, pawns put on
// squares in the order given, as finished moves leave them.

#include "board/board_state.h"

#include <vector>

/// A pawn on a square: seat (= display position), pawn number, route index of its own route
/// (board::kYard: the yard).
struct Spot {
    int seat;
    int pawn;
    int at;
};
/// A blockade pair of one seat: leading pawn, other pawn.
struct Link {
    int seat;
    int lead;
    int other;
};

/// Route index of seat q's own route that is the same square as route index `at` of seat 0's
/// (common track only).
inline int sameSquareFor(int q, int at) {
    return ((at - 13 * q) % 52 + 52) % 52;
}

inline board::BoardState plainBoard(MyGameMode mode, int seats, const std::vector<Spot>& spots,
                                    const std::vector<Link>& links = {}) {
    board::BoardState state;
    state.rules = board::rulesFor(mode);
    state.seats.resize(static_cast<std::size_t>(seats));
    for (int q = 0; q < seats; ++q) {
        state.seat(q).displayPosition = seats == 2 ? 2 * q : q;
    }
    for (const Spot& s : spots) {
        state.pawn({s.seat, s.pawn}).position = s.at;
        if (s.at >= 0) {
            const int square = board::squareOf(state.seat(s.seat).displayPosition, s.at);
            state.squares[static_cast<std::size_t>(square)].push_back({s.seat, s.pawn});
        }
    }
    for (const Link& l : links) {
        board::PawnState& lead = state.pawn({l.seat, l.lead});
        board::PawnState& other = state.pawn({l.seat, l.other});
        lead.partner = l.other;
        lead.leads = true;
        other.partner = l.lead;
        other.leads = false;
    }
    return state;
}
