/*
 * Pans from a fixed start: the press records the pointer and the object's position, and each held
 * frame places the object at that start plus the scaled travel, so errors do not add up from frame
 * to frame.
 */
#include "menu/view_drag.h"

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"

void ViewDrag::Update() {
    const engine::Input& input = app().input();
    const engine::Vec2 pointer = input.pointerPosition();
    if (input.GetPointerDown()) {
        hit_position = {pointer.x, pointer.y, 0};
        camera_position = position();
    }
    if (!input.GetPointer()) {
        return;
    }
    current_position = {pointer.x, pointer.y, 0};
    // Both screen points are taken at the height the object had at the press.
    hit_position.z = camera_position.y;
    current_position.z = camera_position.y;
    engine::Vec3 d = screenToWorld(current_position) - screenToWorld(hit_position);
    if (invert) {
        d = d * -1.f;
    }
    // With yBecomesZ a travel of (10, 5) becomes (10, 0, 5), which at speed 2 moves the object 20
    // across and 10 in depth.
    const engine::Vec3 move = yBecomesZ ? engine::Vec3{d.x, 0, d.y} : d;
    setPosition(camera_position + move * speed);
}

engine::Vec3 ViewDrag::position() const {
    const engine::Vec2 at = gameObject()->rect.position;
    return {at.x, at.y, depth_};
}

void ViewDrag::setPosition(engine::Vec3 world) {
    gameObject()->rect.position = {world.x, world.y};
    depth_ = world.z;
}
