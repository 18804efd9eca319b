/*
 * Hides the square's marker picture at start and takes a leaving pawn off the list, keeping the
 * others in arrival order.
 */
#include "board/ludo_path_object_controller.h"

#include "platform/engine/game_object.h"

#include <algorithm>

void LudoPathObjectController::Start() {
    if (marker != nullptr) {
        marker->SetActive(false);
    }
}

void LudoPathObjectController::RemovePawn(LudoPawnController* pawn) {
    auto it = std::find(pawns.begin(), pawns.end(), pawn);
    if (it != pawns.end()) {
        pawns.erase(it);
    }
}
