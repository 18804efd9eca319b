#pragma once
// A glint on the menu's artwork.

#include "platform/engine/component.h"

/// Hides its picture, then after a random wait of up to a second shows it and plays
/// "Menu_Effect" at a random speed, so glints on one screen never blink in step.
class MenuEffect : public engine::Component {
public:
    void Start() override;
};
