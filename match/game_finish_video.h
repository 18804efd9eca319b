#pragma once
// The result window's sound, played when its opening animation ends.

#include "platform/engine/component.h"

#include <string>

namespace engine {
class Animator;
}

/// Plays the result window's opening animation and, from its end, `BeepClip` through the
/// menu's sound controller, so it follows the sound switch like every menu animation.
class GameFinishVideo : public engine::Component {
public:
    /// The animation state the window opens with.
    static constexpr const char* kState = "GameFinishVideo";

    engine::Animator* animator = nullptr;
    std::string BeepClip;

    void OnEnable() override;
    /// Called by the animation.
    void PlaySound();
};
