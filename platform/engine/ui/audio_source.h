#pragma once
// Plays a sound clip by name through the device's audio output, at volume x master volume.

#include "platform/engine/component.h"

#include <string>

namespace engine {

/// A sound emitter.
class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool mute = false;

    void Play();
    void PlayOneShot(const std::string& oneShotClip, float volumeScale = 1);
    void Stop();
    bool isPlaying() const;
    void OnDisable() override { Stop(); }

private:
    int voice_ = 0;
};

} // namespace engine
