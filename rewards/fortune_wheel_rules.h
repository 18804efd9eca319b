#pragma once
// The wheel's arithmetic: the weighted draw, stop angles, the spin curve, the cooldown and the
// counter animation. Plain functions so that the rules are tested without a scene.

#include <cstdint>
#include <span>
#include <string>

namespace engine {
class Random;
}

namespace rewards {

/// Seconds a spin lasts.
inline constexpr float kSpinSeconds = 4.0f;
/// Full turns added to the stop angle so that every spin visibly turns.
inline constexpr float kExtraTurnsDegrees = 1800.0f;
/// Seconds the wheel's coin counter takes to reach its new value.
inline constexpr float kCounterSeconds = 0.5f;

/// Angle (degrees) at which sector `index` of `count` stops under the pointer.
int stopAngle(int index, int count);
/// The angle a spin that drew sector `index` of `count` ends on.
float finalAngle(int index, int count);
/// Draws a sector by weight: a uniform integer in 1..sum, the first sector whose running sum
/// reaches it. A weight of 0 is never drawn; -1 when every weight is 0.
int drawSector(std::span<const int> weights, engine::Random& random);
/// The sector drawn when the uniform draw gave `ticket` (1..sum of weights).
int sectorOfTicket(std::span<const int> weights, int ticket);
/// Smootherstep of `a` in 0..1: slow start, slow stop.
float smootherstep(float a);
/// The wheel's angle `t` seconds into a spin from `start` to `final`.
float spinAngle(float start, float final, float t);

/// The free-spin cooldown's remaining time split as the countdown shows it.
struct Countdown {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    /// All components are down to zero: the free spin is ready.
    bool ready() const { return hours <= 0 && minutes <= 0 && seconds <= 0; }
};
/// Time left from `nowTicks` to `dueTicks` as whole hours (days dropped), minutes and seconds.
Countdown countdown(std::int64_t dueTicks, std::int64_t nowTicks);
/// "hh:mm:ss", two digits each.
std::string clockText(int hours, int minutes, int seconds);
/// Ticks of a cooldown of the given parts.
std::int64_t cooldownTicks(int hours, int minutes, int seconds);

/// The counter's shown value `t` seconds into its animation from `previous` to `current`.
int counterValue(int previous, int current, float t);

} // namespace rewards
