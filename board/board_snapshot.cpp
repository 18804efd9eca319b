/*
 * Copies the running match into a BoardState value, so the move rules can work on plain data.
 * sceneBoard fills the seats from the game state's player objects first, then the squares from the
 * pawn lists of the rules controller. The seats have to come first, because onBoard checks a
 * square's pawns against the seats already in the state. The result is a picture of one moment and
 * does not follow later moves.
 */
#include "board/board_snapshot.h"

#include "board/ludo_game_controller.h"
#include "board/ludo_path_object_controller.h"
#include "board/ludo_pawn_controller.h"
#include "core/game_manager.h"
#include "core/player_object.h"
#include "platform/engine/game_object.h"

namespace board {

namespace {

const LudoPawnController* pawnOf(const engine::GameObject* object) {
    return object != nullptr ? object->getComponent<LudoPawnController>() : nullptr;
}

// A seat walks the route of the display position whose pawn list holds its first pawn.
int displayPositionOf(const LudoGameController& ludo, const LudoPawnController* pawn) {
    for (int q = 0; q < 4; ++q) {
        for (const LudoPawnController* p : ludo.pawnsByPosition[static_cast<std::size_t>(q)]) {
            if (p == pawn) {
                return q;
            }
        }
    }
    // A pawn found in none of the lists falls back to position 0, which is still a valid route for
    // squareOf.
    return 0;
}

ModeRules rulesOf(const GameManager& gm) {
    ModeRules rules = rulesFor(gm.mode);
    // Set after rulesFor, so the match's own flag replaces the variant's default lock.
    rules.homeLock = gm.needToKillOpponentToEnterHome;
    return rules;
}

} // namespace

PawnRef refOf(const LudoPawnController& pawn) {
    return {pawn.playerIndex, pawn.index};
}

bool onBoard(const BoardState& state, PawnRef ref) {
    return ref.seat >= 0 && ref.seat < static_cast<int>(state.seats.size()) && ref.pawn >= 0 &&
           ref.pawn < kPawnsPerSeat;
}

ModeRules sceneRules() {
    return rulesOf(GameManager::Instance());
}

BoardState sceneBoard(const LudoGameController& ludo) {
    const GameManager& gm = GameManager::Instance();
    BoardState state;
    state.rules = rulesOf(gm);
    // Stays -1 when no player object is the current player; the default of 0 would name the first
    // seat.
    state.currentSeat = -1;
    state.seats.resize(gm.playerObjects.size());
    for (std::size_t i = 0; i < gm.playerObjects.size(); ++i) {
        const PlayerObject& seat = *gm.playerObjects[i];
        if (gm.playerObjects[i] == gm.currentPlayer) {
            state.currentSeat = static_cast<int>(i);
        }
        SeatState& out = state.seats[i];
        out.canEnterHome = seat.canEnterHome;
        out.finishedPawns = seat.finishedPawns;
        const LudoPawnController* first = pawnOf(seat.pawns[0]);
        out.displayPosition = displayPositionOf(ludo, first);
        for (std::size_t n = 0; n < out.pawns.size(); ++n) {
            const LudoPawnController* pawn = n == 0 ? first : pawnOf(seat.pawns[n]);
            // A missing pawn keeps the PawnState defaults: in the yard and single.
            if (pawn == nullptr) {
                continue;
            }
            PawnState& p = out.pawns[n];
            p.position = pawn->currentPosition;
            p.partner = pawn->pawnInJoint != nullptr ? pawn->pawnInJoint->index : -1;
            // The flag counts only together with a partner, so a single pawn never leads.
            p.leads = pawn->pawnInJoint != nullptr && pawn->mainInJoint;
        }
    }
    // A pawn is listed on a square only while it stands at its current position there, so the
    // squares under the pawns are the only ones that can hold anything; each is read once.
    std::array<bool, kSquareCount> read{};
    for (int q = 0; q < 4; ++q) {
        for (const LudoPawnController* pawn : ludo.pawnsByPosition[static_cast<std::size_t>(q)]) {
            const int at = pawn->currentPosition;
            // Skips yard pawns, whose position is negative, and pawns without a full route, since
            // `at` indexes the path below.
            if (at < 0 || at >= kRouteLength ||
                static_cast<int>(pawn->path.size()) != kRouteLength) {
                continue;
            }
            const auto square = static_cast<std::size_t>(squareOf(q, at));
            if (read[square]) {
                continue;
            }
            read[square] = true;
            // Copied in list order, which keeps the order of arrival.
            for (const LudoPawnController* p : pawn->path[static_cast<std::size_t>(at)]->pawns) {
                const PawnRef ref = refOf(*p);
                if (onBoard(state, ref)) {
                    state.squares[square].push_back(ref);
                }
            }
        }
    }
    return state;
}

} // namespace board
