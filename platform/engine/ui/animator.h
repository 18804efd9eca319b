#pragma once
// Plays animation states by name. Clips are defined in code: a length, an optional sampler that
// poses the object for a normalized time, and an optional end event.

#include "platform/engine/component.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One animation state.
struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    /// Poses the object at a normalized time 0..1.
    std::function<void(float)> sample;
    /// Called when the clip reaches its end (every lap when looping).
    std::function<void()> endEvent;
};

/// Plays one clip at a time.
class Animator : public Component {
public:
    void addClip(AnimationClip clip);
    bool hasState(std::string_view state) const;
    /// Starts the state from its beginning; an unknown state is logged and ignored.
    void Play(std::string_view state);
    void Stop();
    const std::string& currentState() const { return current_; }
    bool isPlaying() const { return playing_; }
    float normalizedTime() const { return normalizedTime_; }
    float speed = 1;

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    const AnimationClip* clip(std::string_view state) const;
    void setPlaying(bool playing);
    void updateFrameHold();

    std::vector<AnimationClip> clips_;
    std::string current_;
    // The playing clip's place in clips_, so a frame does not look its name up.
    static constexpr std::size_t kNoClip = static_cast<std::size_t>(-1);
    std::size_t currentClip_ = kNoClip;
    float normalizedTime_ = 0;
    bool playing_ = false;
    bool holdingFrames_ = false;
};

} // namespace engine
