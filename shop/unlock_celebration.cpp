/*
 * Starts a tween on the icon's scale when enabled and turns the rays a little each frame.
 */
#include "shop/unlock_celebration.h"

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"

namespace {

// Overshoots a little before it settles, like something that springs into place.
float easeOutBack(float t) {
    constexpr float kOvershoot = 1.7f;
    // Gives 0 at t = 0 and 1 at t = 1, peaking near 1.1 around t = 0.58.
    const float u = t - 1;
    return 1 + (kOvershoot + 1) * u * u * u + kOvershoot * u * u;
}

} // namespace

void UnlockCelebration::OnEnable() {
    if (icon == nullptr) {
        return;
    }
    // Ends a pop still running, so two tweens never drive the same scale.
    app().tweens().kill(this);
    engine::GameObject* target = icon;
    target->rect.scale = {0.2f, 0.2f};
    app().tweens().start(this, 0, 1, popSeconds, [target](float t) {
        const float s = 0.2f + 0.8f * easeOutBack(t);
        target->rect.scale = {s, s};
    });
}

void UnlockCelebration::Update() {
    if (rays != nullptr) {
        rays->rect.rotation -= raysDegreesPerSecond * app().deltaTime();
    }
}
