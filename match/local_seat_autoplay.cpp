#include "match/local_seat_autoplay.h"

#include "board/game_dice_controller.h"
#include "board/ludo_game_controller.h"
#include "board/ludo_pawn_controller.h"
#include "platform/engine/app.h"
#include "platform/engine/ui/button.h"

void LocalSeatAutoplay::Update() {
    LudoPawnController* best = nullptr;
    int bestScore = 0;
    for (LudoPawnController* pawn : pawns) {
        if (pawn->button() == nullptr || !pawn->button()->interactable ||
            pawn->ludoController == nullptr) {
            continue;
        }
        const int score = pawn->GetMoveScore(pawn->ludoController->steps);
        if (best == nullptr || score > bestScore) {
            best = pawn;
            bestScore = score;
        }
    }
    const bool canRoll = dice != nullptr && dice->button() != nullptr &&
                         dice->button()->interactable && dice->isActiveAndEnabled();
    if (best == nullptr && !canRoll) {
        waited_ = 0;
        return;
    }
    waited_ += app().deltaTime();
    if (waited_ < thinkSeconds) {
        return;
    }
    waited_ = 0;
    if (best != nullptr) {
        best->button()->click();
    } else {
        dice->button()->click();
    }
}
