#pragma once
// A picture that fills from empty to full in `totalTime` seconds, then removes a blocking overlay.

#include "platform/engine/component.h"

namespace engine {
class Image;
}

/// The fill timer.
class TimerScript : public engine::Component {
public:
    float totalTime = 60;
    float currentTime = 0;
    engine::Image* timerImage = nullptr;
    engine::GameObject* DisablerImage = nullptr;

    void OnEnable() override { currentTime = 0; }
    void Update() override;
};
