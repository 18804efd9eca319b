#pragma once
// The little show of the unlock screen: the new skin pops in and the rays behind it turn.

#include "platform/engine/component.h"

namespace engine {
class GameObject;
}

/// Pops `icon` in each time its screen is shown and keeps `rays` turning while it shows.
class UnlockCelebration : public engine::Component {
public:
    engine::GameObject* icon = nullptr;
    engine::GameObject* rays = nullptr;
    float popSeconds = 0.35f;
    float raysDegreesPerSecond = 30;

    void OnEnable() override;
    void Update() override;
};
