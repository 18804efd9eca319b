/*
 * Plays a seat by clicking its own buttons, so a choice goes through the same handlers as a
 * person's tap. Update waits until a pawn or the dice can be tapped, lets the thinking time run,
 * then taps once, with pawns taking precedence over the dice.
 */
#include "match/local_seat_autoplay.h"

#include "board/board_snapshot.h"
#include "board/game_dice_controller.h"
#include "board/ludo_game_controller.h"
#include "board/ludo_pawn_controller.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/button.h"

#include <algorithm>

void LocalSeatAutoplay::Update() {
    const auto offered = [](const LudoPawnController* pawn) {
        return pawn->button() != nullptr && pawn->button()->interactable &&
               pawn->ludoController != nullptr;
    };
    const bool anyOffered = std::any_of(pawns.begin(), pawns.end(), offered);
    const bool canRoll = dice != nullptr && dice->button() != nullptr &&
                         dice->button()->interactable && dice->isActiveAndEnabled();
    if (!anyOffered && !canRoll) {
        // With nothing to tap the gathered time is dropped, so the next choice gets its full wait.
        waited_ = 0;
        return;
    }
    waited_ += app().deltaTime();
    if (waited_ < thinkSeconds) {
        return;
    }
    waited_ = 0;
    // The board is read once, when the seat decides, not on every frame of its thinking time.
    LudoPawnController* best = nullptr;
    const auto first = std::find_if(pawns.begin(), pawns.end(), offered);
    if (first != pawns.end()) {
        const board::BoardState state = board::sceneBoard(*(*first)->ludoController);
        int bestScore = 0;
        for (auto it = first; it != pawns.end(); ++it) {
            LudoPawnController* pawn = *it;
            if (!offered(pawn)) {
                continue;
            }
            const int score = pawn->GetMoveScore(pawn->ludoController->steps, state);
            // The null test accepts the first offered pawn even at a negative score. A tie keeps
            // the earlier pawn: scores 3, 7, 7 pick the second.
            if (best == nullptr || score > bestScore) {
                best = pawn;
                bestScore = score;
            }
        }
    }
    if (best != nullptr) {
        best->button()->click();
    } else {
        // No pawn was offered, so the early return above guarantees that canRoll held and dice is
        // not null.
        dice->button()->click();
    }
}
