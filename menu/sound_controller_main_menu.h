#pragma once
// The menu's sounds of animations, on three sources.

#include "platform/engine/component.h"

#include <string>

namespace engine {
class AudioSource;
}

/// Plays short sounds of menu animations on the first of three sources that is free. Lives on
/// an object that survives scene loads, so the match screen's animations reach it too.
class SoundControllerMainMenu : public engine::Component {
public:
    static SoundControllerMainMenu* instance();

    engine::AudioSource* AudioSource = nullptr;
    engine::AudioSource* audioSource2 = nullptr;
    engine::AudioSource* audioSource3 = nullptr;

    void Awake() override;
    void OnDestroy() override;
    /// Drops the clip when all three sources are playing.
    void PlaySoundOnAnimations(const std::string& audioClip);
};
