/*
 * Animates a window's scale when it shows and hides, adding its own clips only for states the
 * animator lacks. The window stays active while it shrinks, and the end of the clip switches it
 * off through DisableWindow.
 */
#include "menu/window_transition_controller.h"

#include "platform/engine/game_object.h"
#include "platform/engine/ui/animator.h"

#include <algorithm>

namespace {

// The window grows from this share of its size, and shrinks to it.
constexpr float kSmallest = 0.85f;

// Starts fast and slows towards the end: t = 0.5 gives 1 - 0.25 = 0.75, so the growing window is
// then at 0.85 + 0.15 * 0.75 = 0.9625.
float eased(float t) {
    const float u = 1 - std::clamp(t, 0.f, 1.f);
    return 1 - u * u;
}

} // namespace

void WindowTransitionController::Awake() {
    animator = gameObject()->getComponent<engine::Animator>();
    if (animator == nullptr) {
        animator = gameObject()->addComponent<engine::Animator>();
    }
    engine::GameObject* window = gameObject();
    if (!animator->hasState("ShowScreen")) {
        animator->addClip({"ShowScreen",
                           kSeconds,
                           false,
                           [window](float t) {
                               const float s = kSmallest + (1 - kSmallest) * eased(t);
                               window->rect.scale = {s, s};
                           },
                           {}});
    }
    // An animator with its own "HideScreen" state does not get this end callback, so its clip has
    // to call DisableWindow itself.
    if (!animator->hasState("HideScreen")) {
        animator->addClip({"HideScreen", kSeconds, false,
                           [window](float t) {
                               const float s = 1 - (1 - kSmallest) * eased(t);
                               window->rect.scale = {s, s};
                           },
                           [this] { DisableWindow(); }});
    }
}

void WindowTransitionController::OnEnable() {
    animator->Play("ShowScreen");
}

void WindowTransitionController::HideScreen() {
    animator->Play("HideScreen");
}

void WindowTransitionController::DisableWindow() {
    // The hide clip ends at 0.85, so full size is restored for the next showing.
    gameObject()->rect.scale = {1, 1};
    gameObject()->SetActive(false);
}
