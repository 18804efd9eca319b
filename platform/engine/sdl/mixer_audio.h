#pragma once
// Sound output of the window: clips made by the asset source on first use, mixed by
// SDL_mixer with one channel per voice. Without an audio device the output stays silent.

#include "platform/engine/device.h"
#include "platform/engine/sdl/asset_source.h"

#include <SDL_mixer.h>

#include <map>
#include <string>
#include <vector>

namespace engine::sdl {

/// Plays the clips of an asset source.
class MixerAudio : public AudioOutput {
public:
    /// Silent until open().
    explicit MixerAudio(const AssetSource& assets) : assets_(assets) {}
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    int play(const std::string& clip, float volume, bool loop) override;
    void stop(int voice) override;
    bool isPlaying(int voice) const override;
    void setVolume(int voice, float volume) override;

    /// Opens the audio device; on failure logs one line and stays silent.
    void open();
    bool enabled() const { return open_; }
    /// Scales the voices already playing when the App's master volume changes.
    void followMasterVolume(float masterVolume);
    /// Synthesises one clip not yet made; false when every clip is ready (idle-time warm-up).
    bool prepareNextClip();

private:
    struct Voice {
        int channel = -1;
        float volume = 1; // without the master volume
    };
    Mix_Chunk* chunk(const std::string& clip);
    void applyVolume(int channel, float volume);

    const AssetSource& assets_;
    bool open_ = false;
    int deviceRate_ = 44100;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::string, std::vector<Uint8>> samples_;
    std::map<int, Voice> voices_;
    std::vector<int> channelVoice_; // the voice each channel plays last
    int nextVoice_ = 1;
    float master_ = 1;
    std::vector<std::string> warmKeys_;
    std::size_t warmed_ = 0;
};

} // namespace engine::sdl
