#pragma once
// Keeps one object alive across scene loads.

#include "platform/engine/component.h"

/// Marks its object to survive scene loads; a copy that a later load creates while the first
/// lives destroys its own object.
class DoNotDestroy : public engine::Component {
public:
    /// The surviving one, or null.
    static DoNotDestroy* Instance();

    void Awake() override;
    void OnDestroy() override;
};
