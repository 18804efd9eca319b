#pragma once
// The sounds of a button, and of a panel that announces a success or a failure.

#include "platform/engine/component.h"

#include <string>

namespace engine {
class AudioSource;
}

/// Plays the click sound when its button is pressed, or a panel's sound when the panel shows.
class SoundOnButton : public engine::Component {
public:
    enum class Sounds { GenericButtonClick = 0, SuccessPanel = 1, FailPanel = 2 };

    /// The sound source used; the scene's shared one.
    engine::AudioSource* Canvas = nullptr;
    std::string GenericButtonClip;
    std::string SuccessClip;
    std::string FailClip;
    Sounds soundType = Sounds::GenericButtonClick;

    void Awake() override;
    void OnEnable() override;
    void AddAudioCliptoAudioSource();

private:
    void play(const std::string& clip);
};
