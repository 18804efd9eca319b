#pragma once
// A sound that belongs to a window's show animation.

#include "platform/engine/component.h"

#include <string>

/// Each time its object shows, plays `clip` through the menu's sound controller, which drops it
/// when all its sources are busy; silent where the scene has no controller.
class AnimationSound : public engine::Component {
public:
    std::string clip;

    void OnEnable() override;
};
