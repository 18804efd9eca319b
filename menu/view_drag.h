#pragma once
// Drag-to-pan: the object follows the pointer while the primary button is held.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

#include <functional>

/// Moves its object by dragging with the pointer. The object's world position is its layout
/// position with a depth this component keeps (the canvas itself is flat); `screenToWorld` is
/// the camera, by default the canvas camera, which keeps a screen point's depth.
class ViewDrag : public engine::Component {
public:
    /// Screen point of the press, and of the pointer now (depth set while dragging).
    engine::Vec3 hit_position{};
    engine::Vec3 current_position{};
    /// The object's world position at the press.
    engine::Vec3 camera_position{};
    /// Drags the other way.
    bool invert = false;
    /// A vertical drag moves the object in depth (a view over a floor) rather than upwards.
    bool yBecomesZ = true;
    float speed = 2;
    /// Screen point (canvas units, depth in z) to world point.
    std::function<engine::Vec3(engine::Vec3)> screenToWorld = [](engine::Vec3 p) { return p; };

    void Update() override;

    /// The object's world position.
    engine::Vec3 position() const;
    void setPosition(engine::Vec3 world);

private:
    float depth_ = 0;
};
