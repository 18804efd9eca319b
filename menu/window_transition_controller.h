#pragma once
// The show and hide animations of a window.

#include "platform/engine/component.h"

namespace engine {
class Animator;
}

/// Plays "ShowScreen" when its window shows; HideScreen() plays "HideScreen", whose end hides
/// the window. Adds both clips (a short pop of the window's scale) when its animator has none.
class WindowTransitionController : public engine::Component {
public:
    static constexpr float kSeconds = 0.18f;

    engine::Animator* animator = nullptr;

    void Awake() override;
    void OnEnable() override;
    void HideScreen();
    /// The end of the hide animation.
    void DisableWindow();
};
