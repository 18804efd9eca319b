/*
 * Steps a normalized time through the current clip on each Update() and passes it to the clip's
 * sampler. Play() picks the clip and poses its first moment; playback starts and stops through
 * setPlaying(), which keeps the App's frame hold in step with it.
 */
#include "platform/engine/ui/animator.h"

#include "platform/engine/app.h"

namespace engine {

void Animator::addClip(AnimationClip clip) {
    for (AnimationClip& existing : clips_) {
        if (existing.name == clip.name) {
            // Replacing in place keeps the clip's index, so currentClip_ stays right.
            existing = std::move(clip);
            return;
        }
    }
    clips_.push_back(std::move(clip));
}

const AnimationClip* Animator::clip(std::string_view state) const {
    for (const AnimationClip& c : clips_) {
        if (c.name == state) {
            return &c;
        }
    }
    return nullptr;
}

bool Animator::hasState(std::string_view state) const {
    return clip(state) != nullptr;
}

void Animator::setPlaying(bool playing) {
    playing_ = playing;
    updateFrameHold();
}

// Only an animator that advances (playing and enabled on an active object) needs every frame;
// one played while hidden starts holding frames when it is enabled.
void Animator::updateFrameHold() {
    const bool hold = playing_ && isActiveAndEnabled();
    // Reporting only changes pairs each +1 with one later -1; repeated calls would otherwise
    // unbalance the App's count.
    if (hold != holdingFrames_) {
        holdingFrames_ = hold;
        app().holdFrames(hold ? 1 : -1);
    }
}

void Animator::Play(std::string_view state) {
    const AnimationClip* c = clip(state);
    if (c == nullptr) {
        logWarning("animator: no state '" + std::string(state) + "' on " + gameObject()->name);
        return;
    }
    current_ = c->name;
    // An index survives the reallocation that addClip() may cause; a pointer would not.
    currentClip_ = static_cast<std::size_t>(c - clips_.data());
    normalizedTime_ = 0;
    if (c->sample) {
        c->sample(0);
    }
    setPlaying(true);
}

void Animator::Stop() {
    setPlaying(false);
}

void Animator::OnEnable() {
    updateFrameHold();
}

void Animator::OnDisable() {
    // Clearing playing_ means that enabling the object again does not resume the clip by itself.
    setPlaying(false);
}

void Animator::Update() {
    if (!playing_) {
        return;
    }
    const AnimationClip* c = currentClip_ < clips_.size() ? &clips_[currentClip_] : nullptr;
    if (c == nullptr) {
        setPlaying(false);
        return;
    }
    const float length = c->length > 0 ? c->length : 1e-6f;
    normalizedTime_ += app().deltaTime() * speed / length;
    if (normalizedTime_ < 1) {
        if (c->sample) {
            c->sample(normalizedTime_);
        }
        return;
    }
    if (c->loop) {
        // Drops whole laps and keeps the overshoot, so 1.25 continues at 0.25.
        normalizedTime_ -= static_cast<float>(static_cast<int>(normalizedTime_));
        if (c->sample) {
            c->sample(normalizedTime_);
        }
    } else {
        normalizedTime_ = 1;
        if (c->sample) {
            c->sample(1);
        }
        // Stopping comes before the end event, so a Play() made there is not undone.
        setPlaying(false);
    }
    // The end event may play another state or destroy us: call a copy, last.
    if (auto endEvent = c->endEvent) {
        endEvent();
    }
}

} // namespace engine
