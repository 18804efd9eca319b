#pragma once
// One avatar tile of the profile editor.

#include "platform/engine/component.h"

namespace engine {
class Image;
}

/// The tile's picture and its highlight frame.
class ProfilePictureController : public engine::Component {
public:
    engine::Image* picture = nullptr;
    engine::Image* frame = nullptr;
};
