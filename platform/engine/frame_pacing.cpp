#include "platform/engine/frame_pacing.h"

#include "platform/engine/app.h"

#include <algorithm>

namespace engine {

FramePace framePace(App& app) {
    if (app.paused()) {
        return {false, App::kNothingScheduled}; // only an event wakes a paused device
    }
    const double untilWork = app.secondsUntilNextWork();
    if (untilWork <= 0) {
        return {true, kDisplayFrameSeconds};
    }
    return {false, std::min(untilWork, kIdleStepSeconds)};
}

} // namespace engine
