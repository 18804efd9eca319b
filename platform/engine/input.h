#pragma once
// Keys the game asks about, as the window (or a test) reports them for the frame that follows.

namespace engine {

/// One device's input of the current frame. The window presses keys before a frame runs; the
/// App clears them when the frame ends, so a press is seen by exactly one frame.
class Input {
public:
    /// The device's back key (Escape on a desktop) went down in this frame.
    bool GetKeyDownBack() const { return backDown_; }
    void pressBack() { backDown_ = true; }
    /// Forgets this frame's presses.
    void endFrame() { backDown_ = false; }

private:
    bool backDown_ = false;
};

} // namespace engine
