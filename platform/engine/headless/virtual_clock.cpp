/*
 * Steps several Apps by one shared time delta, moving virtual time on after all of them have run.
 */
#include "platform/engine/headless/virtual_clock.h"

#include "platform/engine/app.h"

#include <algorithm>

namespace engine {

float VirtualClock::step() {
    float dt = frame_;
    if (fastForward) {
        double wait = App::kNothingScheduled;
        for (App* app : apps_) {
            wait = std::min(wait, app->secondsUntilNextWork());
        }
        // With a frame of 1/60 and a maxJump of 1, a wait of 0.3 is kept, 5 becomes 1 and 0
        // becomes 1/60.
        dt = static_cast<float>(
            std::clamp(wait, static_cast<double>(frame_), static_cast<double>(maxJump)));
    }
    for (App* app : apps_) {
        app->step(dt);
    }
    now_ += dt;
    return dt;
}

void VirtualClock::advance(float seconds) {
    // The slack keeps rounding in the summed steps from costing an extra frame.
    const double end = now_ + seconds - 1e-6;
    while (now_ < end) {
        step();
    }
}

bool VirtualClock::runUntil(const std::function<bool()>& done, float timeout) {
    const double end = now_ + timeout;
    while (!done()) {
        if (now_ >= end) {
            return false;
        }
        step();
    }
    return true;
}

} // namespace engine
