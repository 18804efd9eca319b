#pragma once
// Drives Apps on a virtual clock: fixed steps, or jumps straight to the next due work when
// nothing animates. Tests and the match simulator use it; nothing sleeps.

#include <functional>
#include <vector>

namespace engine {

class App;

/// Steps one or more Apps together on shared virtual time.
class VirtualClock {
public:
    explicit VirtualClock(std::vector<App*> apps, float frameSeconds = 1.f / 60.f)
        : apps_(std::move(apps)), frame_(frameSeconds) {}

    /// When true, steps skip ahead to the next due call while nothing animates (never further
    /// than `maxJump`).
    bool fastForward = false;
    float maxJump = 1.f;

    /// One step of every App; returns the seconds it advanced.
    float step();
    /// Steps for at least `seconds` of virtual time.
    void advance(float seconds);
    /// Steps until `done` holds or `timeout` seconds have passed; returns whether it held.
    bool runUntil(const std::function<bool()>& done, float timeout);
    double now() const { return now_; }

private:
    std::vector<App*> apps_;
    float frame_;
    double now_ = 0;
};

} // namespace engine
