#pragma once
// Linear tweens: a value moved from one number to another over a duration, with a callback on
// every frame and one at the end. Tweens belong to a component and die with it.

#include "platform/engine/callback.h"

#include <cstdint>
#include <vector>

namespace engine {

class Component;

/// Runs the App's tweens on scaled time.
class TweenRunner {
public:
    using Id = std::uint64_t;

    /// Starts a tween; the first update comes with the next frame.
    Id start(const Component* owner, float from, float to, float duration,
             Callback<void(float)> onUpdate, Callback<void()> onComplete = {});
    void kill(Id id);
    void kill(const Component* owner);
    bool isRunning(Id id) const;
    /// Moves every tween on by `dt` seconds.
    void advance(float dt);
    bool active() const { return !tweens_.empty(); }

private:
    struct Tween {
        Id id;
        const Component* owner;
        float from, to, duration, elapsed;
        Callback<void(float)> onUpdate;
        Callback<void()> onComplete;
        bool killed;
    };
    std::vector<Tween> tweens_;
    Id nextId_ = 1;
};

} // namespace engine
