#pragma once
// The persistent "connection lost" dialog: shown at creation when the device has no network.

#include "platform/engine/component.h"

/// The connection-lost dialog.
class ConnectionLostController : public engine::Component {
public:
    engine::GameObject* canvas = nullptr;

    void Awake() override;
    void showDialog();
    void closeApp();
    /// Destroys the dialog object at once (user switch).
    void destroy();
};
