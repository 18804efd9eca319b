/*
 * Plays clips through SDL_mixer and hands out voice numbers that stay valid as names after their
 * channel has been reused. play() fetches the converted clip from chunk(), starts it on a free
 * channel and records the pairing both ways: voices_ maps voice to channel, channelVoice_ maps
 * channel to its latest voice. The other calls use that pairing to find the sound. Volumes are
 * stored without the master volume, which applyVolume() multiplies back in. Until open() succeeds,
 * play() still returns numbers but nothing sounds.
 */
#include "platform/engine/sdl/mixer_audio.h"

#include "platform/engine/log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::sdl {

namespace {
constexpr int kFirstChannels = 16;
}

void MixerAudio::open() {
    if (open_) {
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logInfo(std::string("sound: no audio device (") + SDL_GetError() + "), sound is off");
        return;
    }
    // Mono 16-bit at the clips' own rate; SDL converts to whatever the device plays.
    if (Mix_OpenAudioDevice(deviceRate_, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) {
        logInfo(std::string("sound: no audio device (") + Mix_GetError() + "), sound is off");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // No format changes were allowed when opening, so deviceRate_, 16-bit and mono remain what the
    // mixer expects of the chunks.
    open_ = true;
    Mix_AllocateChannels(kFirstChannels);
    // Voice numbers start at 1, so 0 marks a channel that has played nothing yet.
    channelVoice_.assign(kFirstChannels, 0);
}

MixerAudio::~MixerAudio() {
    if (!open_) {
        return;
    }
    // Channels stop before their chunks are freed, and the chunks go before the device closes. The
    // sample bytes in samples_ outlive this body.
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_) {
        Mix_FreeChunk(c);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::chunk(const std::string& clip) {
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) {
        return it->second;
    }
    Mix_Chunk* made = nullptr;
    SoundClip sound = assets_.sound(clip);
    if (!sound.samples.empty()) {
        std::vector<Uint8> bytes(sound.samples.size() * sizeof(std::int16_t));
        std::memcpy(bytes.data(), sound.samples.data(), bytes.size());
        if (sound.sampleRate != deviceRate_) {
            SDL_AudioCVT cvt;
            if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, sound.sampleRate, AUDIO_S16SYS, 1,
                                  deviceRate_) > 0) {
                cvt.len = static_cast<int>(bytes.size());
                // SDL converts in place and may need len_mult times the room. The buffer pointer
                // is taken after the resize, because growing can move the bytes.
                bytes.resize(bytes.size() * static_cast<std::size_t>(cvt.len_mult));
                cvt.buf = bytes.data();
                SDL_ConvertAudio(&cvt);
                bytes.resize(static_cast<std::size_t>(cvt.len_cvt));
            }
        }
        std::vector<Uint8>& kept = samples_[clip];
        kept = std::move(bytes);
        // The chunk refers to these bytes without copying them, so they must stay unchanged in
        // samples_ for as long as the chunk exists.
        made = Mix_QuickLoad_RAW(kept.data(), static_cast<Uint32>(kept.size()));
    } else {
        logWarning("sound: unknown clip " + clip);
    }
    // A missing clip is stored as null, so it is looked up and warned about once.
    chunks_.emplace(clip, made);
    return made;
}

bool MixerAudio::prepareNextClip() {
    if (!open_) {
        return false;
    }
    if (warmKeys_.empty()) {
        warmKeys_ = assets_.soundKeys();
    }
    const std::vector<std::string>& keys = warmKeys_;
    while (warmed_ < keys.size()) {
        // The cursor moves on even when play() has already made the clip, so each key is visited
        // once and a call makes at most one clip.
        const std::string& key = keys[warmed_++];
        if (chunks_.count(key) == 0) {
            chunk(key);
            return true;
        }
    }
    return false;
}

void MixerAudio::applyVolume(int channel, float volume) {
    // The mixer's full volume is 128: 0.5 under a master of 0.5 gives 32.
    Mix_Volume(channel, static_cast<int>(
                            std::lround(std::clamp(volume * master_, 0.f, 1.f) * MIX_MAX_VOLUME)));
}

int MixerAudio::play(const std::string& clip, float volume, bool loop) {
    const int voice = nextVoice_++;
    if (!open_) {
        return voice;
    }
    Mix_Chunk* c = chunk(clip);
    if (c == nullptr) {
        return voice;
    }
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    // The channel table must grow with the mixer's channels, since it is indexed by channel
    // number.
    if (channel < 0) {
        // Every channel is busy: add some and try once more.
        const int count = Mix_AllocateChannels(-1) * 2;
        Mix_AllocateChannels(count);
        channelVoice_.resize(static_cast<std::size_t>(count), 0);
        channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
        if (channel < 0) {
            return voice;
        }
    }
    // The volume given includes the master volume; keep it apart so later changes can follow.
    const float base = master_ > 0 ? volume / master_ : volume;
    // With a master of 0.5, a given 0.4 is stored as 0.8; if the master later rises to 1, the
    // channel plays at 0.8.
    applyVolume(channel, base);
    // This must precede the sweep below, which would otherwise drop the new voice at once.
    channelVoice_[static_cast<std::size_t>(channel)] = voice;
    voices_[voice] = {channel, base};
    // Forget voices whose channel moved on.
    for (auto it = voices_.begin(); it != voices_.end();) {
        const auto ch = static_cast<std::size_t>(it->second.channel);
        it = channelVoice_[ch] != it->first ? voices_.erase(it) : std::next(it);
    }
    return voice;
}

void MixerAudio::stop(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) {
        return;
    }
    if (channelVoice_[static_cast<std::size_t>(it->second.channel)] == voice) {
        Mix_HaltChannel(it->second.channel);
    }
    voices_.erase(it);
}

bool MixerAudio::isPlaying(int voice) const {
    auto it = voices_.find(voice);
    // A finished voice keeps its entry until a later play() reuses the channel, so the mixer has
    // to be asked as well.
    return it != voices_.end() &&
           channelVoice_[static_cast<std::size_t>(it->second.channel)] == voice &&
           Mix_Playing(it->second.channel) != 0;
}

void MixerAudio::setVolume(int voice, float volume) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) {
        return;
    }
    it->second.volume = master_ > 0 ? volume / master_ : volume;
    // No ownership check is needed: the sweep in play() leaves in voices_ just those voices that
    // still own their channel.
    applyVolume(it->second.channel, it->second.volume);
}

void MixerAudio::followMasterVolume(float masterVolume) {
    if (masterVolume == master_) {
        return;
    }
    master_ = masterVolume;
    for (const auto& [voice, v] : voices_) {
        if (channelVoice_[static_cast<std::size_t>(v.channel)] == voice) {
            applyVolume(v.channel, v.volume);
        }
    }
}

} // namespace engine::sdl
