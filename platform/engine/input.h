#pragma once
// Keys and the primary pointer the game asks about, as the window (or a test) reports them for
// the frame that follows.

#include "platform/engine/math.h"

namespace engine {

/// One device's input of the current frame. The window presses keys before a frame runs; the
/// App clears them when the frame ends, so a press is seen by exactly one frame.
class Input {
public:
    /// The device's back key (Escape on a desktop) went down in this frame.
    bool GetKeyDownBack() const { return backDown_; }
    void pressBack() { backDown_ = true; }

    /// The primary pointer button (left mouse button or the first finger) went down in this
    /// frame.
    bool GetPointerDown() const { return pointerDown_; }
    /// The primary pointer button is held.
    bool GetPointer() const { return pointerHeld_; }
    /// Where the pointer is, in canvas units (y upwards).
    Vec2 pointerPosition() const { return pointerPosition_; }
    void pressPointer(Vec2 at) {
        pointerPosition_ = at;
        pointerDown_ = true;
        pointerHeld_ = true;
    }
    void movePointer(Vec2 to) { pointerPosition_ = to; }
    void releasePointer(Vec2 at) {
        pointerPosition_ = at;
        pointerHeld_ = false;
    }

    /// Forgets this frame's presses; a held pointer stays held.
    void endFrame() {
        backDown_ = false;
        pointerDown_ = false;
    }

private:
    bool backDown_ = false;
    bool pointerDown_ = false;
    bool pointerHeld_ = false;
    Vec2 pointerPosition_{};
};

} // namespace engine
