#pragma once
// The app-wide dialog holder that wakes with the login scene: it survives scene loads, and its
// waking is the start-up point of the app-open advert.

#include "platform/engine/component.h"

namespace engine {
class GameObject;
}

/// One per run: a copy made by a later load of the login scene destroys itself. One second after
/// the first wakes it asks the adverts for the app-open advert.
class DialogGUIController : public engine::Component {
public:
    static constexpr float kAppOpenDelaySeconds = 1;

    /// The surviving one, or null.
    static DialogGUIController* instance();

    /// Shown for a while by FakeLoginFB; may stay null.
    engine::GameObject* ActivateText = nullptr;

    void Awake() override;
    void OnDestroy() override;
    /// Shows ActivateText, and hides it again `delay` seconds later.
    void FakeLoginFB(float delay);
};
