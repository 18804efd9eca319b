#pragma once
// Keeps a picture showing the local player's avatar, which may change while it is on screen (the
// social picture arrives after the screen was built).

#include "platform/engine/component.h"

namespace engine {
class Image;
}

/// Shows GameManager's own avatar on the Image of its object, once there is one.
class OwnAvatar : public engine::Component {
public:
    void Start() override;
    void Update() override;

private:
    void show();
    engine::Image* image_ = nullptr;
};
