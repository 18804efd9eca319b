#pragma once
// Lets the local seat play itself through the screen, as a person would: it taps the dice when
// the arrow shows and then the highlighted pawn with the best move score. Used by demos, the
// window tests and the match simulator.

#include "platform/engine/component.h"

#include <vector>

class GameDiceController;
class LudoPawnController;

/// Plays the local seat by tapping its dice and pawns.
class LocalSeatAutoplay : public engine::Component {
public:
    GameDiceController* dice = nullptr;
    std::vector<LudoPawnController*> pawns;
    /// Seconds a tap waits after the choice appears.
    float thinkSeconds = 0.4f;

    void Update() override;

private:
    float waited_ = 0;
};
