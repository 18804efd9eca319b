#pragma once
// When a device runs its next frame: at the display rate while something animates, otherwise
// only when work is due, and at least every idle step so that Update-driven things still move.
// The game window and the multi-device harness both pace their devices by this one rule.

namespace engine {

class App;

/// One frame at the display rate.
inline constexpr double kDisplayFrameSeconds = 1.0 / 60.0;

/// Longest wait between two frames while nothing is due: Update-driven things (a turn clock's
/// fill, an autoplayer's thinking time) move at this rate when no animation holds frames.
inline constexpr double kIdleStepSeconds = 0.2;

/// What the device asks of the loop that runs its frames.
struct FramePace {
    /// Something animates, waits a frame or a scene loads: frames come at the display rate.
    bool everyFrame = false;
    /// Otherwise, seconds to wait before the next frame: until the next due call, at most an
    /// idle step; while paused App::kNothingScheduled (only an event wakes it).
    double idleWait = 0;
};

/// How the device wants its next frame paced, read after its last frame.
FramePace framePace(App& app);

} // namespace engine
