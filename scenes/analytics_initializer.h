#pragma once
// Starts the analytics platform once per run, on a persistent object made with the scenes.

#include "platform/engine/component.h"

namespace engine {
class App;
}

namespace scenes {

/// At its first frame asks the analytics platform to check its dependencies, and turns
/// collection on once that check has answered, whatever it found: events are only ever sent
/// by a platform that had the chance to set itself up.
class AnalyticsInitializer : public engine::Component {
public:
    void Start() override;
};

/// Creates the persistent object carrying the initializer, once per device.
void installAnalyticsInitializer(engine::App& app);

} // namespace scenes
