#pragma once
// The one way the stored settings of this device are wiped.

#include "platform/engine/component.h"

namespace engine {
class Settings;
}

/// Deletes every stored setting; bound to a control, and used by the user switch.
class ClearPlayerPrefs : public engine::Component {
public:
    /// Deletes every key of `settings` and saves at once, so a crash cannot bring them back.
    static void clearAll(engine::Settings& settings);

    /// Deletes every key of this device's stored settings.
    void clear();
};
