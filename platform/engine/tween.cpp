/*
 * Moves values linearly over time, handing each one to an update callback and ending with an
 * optional completion callback. Both kill() forms only mark a tween; advance() erases marked ones
 * after its pass, so indices hold while callbacks start or kill tweens. Callbacks must not call
 * advance() itself, as its erase would shift them.
 */
#include "platform/engine/tween.h"

#include <algorithm>

namespace engine {

TweenRunner::Id TweenRunner::start(const Component* owner, float from, float to, float duration,
                                   Callback<void(float)> onUpdate, Callback<void()> onComplete) {
    const Id id = nextId_++;
    tweens_.push_back(
        {id, owner, from, to, duration, 0.f, std::move(onUpdate), std::move(onComplete), false});
    return id;
}

void TweenRunner::kill(Id id) {
    for (Tween& t : tweens_) {
        if (t.id == id) {
            t.killed = true;
        }
    }
}

void TweenRunner::kill(const Component* owner) {
    for (Tween& t : tweens_) {
        if (t.owner == owner) {
            t.killed = true;
        }
    }
}

bool TweenRunner::isRunning(Id id) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [id](const Tween& t) { return t.id == id && !t.killed; });
}

void TweenRunner::advance(float dt) {
    // Callbacks may start or kill tweens: walk by index over the tweens present now.
    const std::size_t count = tweens_.size();
    // Tweens started by a callback lie past `count` and first move on the next call.
    for (std::size_t i = 0; i < count; ++i) {
        if (tweens_[i].killed) {
            continue;
        }
        tweens_[i].elapsed += dt;
        // A duration of zero or less finishes at once and avoids the division. From 10 to 20 over
        // 2 seconds, 0.5 elapsed gives t = 0.25 and value 12.5.
        const float t = tweens_[i].duration <= 0
                            ? 1.f
                            : std::min(1.f, tweens_[i].elapsed / tweens_[i].duration);
        const float value = tweens_[i].from + (tweens_[i].to - tweens_[i].from) * t;
        if (tweens_[i].onUpdate) {
            // Held outside the list while it runs: the update may start tweens (the list may
            // move).
            auto update = std::move(tweens_[i].onUpdate);
            update(value);
            tweens_[i].onUpdate = std::move(update);
        }
        // The update may have killed this tween, which cancels its completion.
        if (t >= 1.f && !tweens_[i].killed) {
            tweens_[i].killed = true;
            if (tweens_[i].onComplete) {
                auto complete = std::move(tweens_[i].onComplete);
                complete();
            }
        }
    }
    tweens_.erase(
        std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.killed; }),
        tweens_.end());
}

} // namespace engine
