#pragma once
// One square of the board: the pawns standing on it, in order of arrival.

#include "platform/engine/component.h"

#include <vector>

class LudoPawnController;

/// A square a pawn can stand on.
class LudoPathObjectController : public engine::Component {
public:
    std::vector<LudoPawnController*> pawns;
    bool isProtectedPlace = false;
    /// The square's marker picture, hidden at run time.
    engine::GameObject* marker = nullptr;

    void Start() override;
    void AddPawn(LudoPawnController* pawn) { pawns.push_back(pawn); }
    /// Removes the first occurrence; a pawn that is not there is ignored.
    void RemovePawn(LudoPawnController* pawn);
};
