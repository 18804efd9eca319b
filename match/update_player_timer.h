#pragma once
// The turn clock of one seat panel: a radial picture that empties in the turn's length, with a
// warning tick in the last quarter. Hiding the clock resets it.

#include "platform/engine/component.h"

#include <string>

class GameGUIController;

namespace engine {
class Image;
class AudioSource;
} // namespace engine

/// The turn clock.
class UpdatePlayerTimer : public engine::Component {
public:
    float playerTime = 20.0f;
    engine::Image* timer = nullptr;
    bool timeSoundsStarted = false;
    std::string warningClip;
    engine::GameObject* GUIController = nullptr;
    bool myTimer = false;
    bool paused = false;

    void Update() override;
    void OnDisable() override;
    void Pause();
    void restartTimer();
    float fill() const;

private:
    void stopWarning();
    engine::AudioSource* audio_ = nullptr;
    int warningVoice_ = 0;
};
