#pragma once
// The first screen of the login scene: the splash when the device signed in before, else the
// login buttons.

#include "platform/engine/component.h"

namespace engine {
class Text;
}

/// Chooses the first screen and writes the starting coins on the login buttons.
class StartScriptController : public engine::Component {
public:
    engine::Text* fbLoginCoinText = nullptr;
    engine::Text* guestLoginCoinText = nullptr;
    engine::GameObject* splashCanvas = nullptr;
    engine::GameObject* LoginCanvas = nullptr;
    engine::GameObject* menuCanvas = nullptr;

    void Start() override;
    /// Shows the menu canvas (bound to the scene).
    void HideAllElements();
};
