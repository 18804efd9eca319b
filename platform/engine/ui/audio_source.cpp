/*
 * Starts sounds through the App's audio output and remembers only the voice begun by Play(), so
 * Stop() and isPlaying() leave one-shots out.
 */
#include "platform/engine/ui/audio_source.h"

#include "platform/engine/app.h"

namespace engine {

void AudioSource::Play() {
    // Comes before the checks, so Play() while muted still ends the earlier sound.
    Stop();
    if (clip.empty() || mute) {
        return;
    }
    voice_ = app().audio().play(clip, volume * app().masterVolume, loop);
}

void AudioSource::PlayOneShot(const std::string& oneShotClip, float volumeScale) {
    if (oneShotClip.empty() || mute) {
        return;
    }
    app().audio().play(oneShotClip, volume * volumeScale * app().masterVolume, false);
}

void AudioSource::Stop() {
    if (voice_ != 0) {
        app().audio().stop(voice_);
        voice_ = 0;
    }
}

bool AudioSource::isPlaying() const {
    return voice_ != 0 && app().audio().isPlaying(voice_);
}

} // namespace engine
