#pragma once
// A coin label that follows the profile's balance.

#include "platform/engine/component.h"

namespace engine {
class Text;
}

/// Rewrites its own text five times a second when the balance changed, in groups of three
/// digits ("1 500").
class UpdateCoinsFrameValue : public engine::Component {
public:
    static constexpr float kCheckSeconds = 0.2f;

    /// The last balance shown; none before the first check.
    int currentValue = 0;

    void Start() override;

private:
    void check();
    engine::Text* text_ = nullptr;
    bool shown_ = false;
};
