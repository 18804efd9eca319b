#pragma once
// The settings window: five switches stored on the device.

#include "platform/engine/component.h"

namespace engine {
class ScrollRect;
class Toggle;
} // namespace engine

/// Shows the stored on/off settings and stores each change at once (1 off, 0 on).
class SettingsWindowController : public engine::Component {
public:
    /// How long scrolling stays off after the window shows, so the opening tap does not drag.
    static constexpr float kScrollPauseSeconds = 1.0f;

    // Scene-set fields; any may stay null.
    engine::Toggle* Sounds = nullptr;
    engine::Toggle* Vibrations = nullptr;
    engine::Toggle* Notifications = nullptr;
    engine::Toggle* FriendsRequests = nullptr;
    engine::Toggle* PrivateRoomRequests = nullptr;
    engine::ScrollRect* scrollRect = nullptr;

    void OnEnable() override;
    void Start() override;
};
