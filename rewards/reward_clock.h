#pragma once
// The device's local wall clock as the rewards read it: tick counts of the profile's format.

#include <cstdint>
#include <functional>

namespace engine {
class App;
}

namespace rewards {

/// Local date and time for the wheel's cooldown and the calendar. One per device (an App
/// singleton); tests replace the source so that time moves with the virtual clock.
class RewardClock {
public:
    /// The clock of `app`.
    static RewardClock& of(engine::App& app);

    /// Local time now as a tick count; nothing when the time cannot be had.
    std::function<std::int64_t()> source;

    std::int64_t nowTicks() const;
};

} // namespace rewards
