/*
 * Holds the wheel's formulas without keeping any state: a weighted draw gives a sector index, the
 * index gives an end angle, and the curve leads the wheel there over time.
 */
#include "rewards/fortune_wheel_rules.h"

#include "core/tick_count.h"
#include "platform/engine/random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace rewards {

int stopAngle(int index, int count) {
    // Sector 2 of 8 stops at 45 * 3 = 135 degrees; a count of zero or less gives 0 instead of a
    // division by zero.
    return count > 0 ? 360 / count * (index + 1) : 0;
}

float finalAngle(int index, int count) {
    return static_cast<float>(stopAngle(index, count)) + kExtraTurnsDegrees;
}

int sectorOfTicket(std::span<const int> weights, int ticket) {
    int running = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        // With weights 10, 0 and 30, ticket 10 gives sector 0 and ticket 11 gives sector 2.
        if (weights[i] > 0 && running >= ticket) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int drawSector(std::span<const int> weights, engine::Random& random) {
    const int sum = std::accumulate(weights.begin(), weights.end(), 0);
    if (sum <= 0) {
        return -1;
    }
    return sectorOfTicket(weights, random.range(1, sum + 1));
}

float smootherstep(float a) {
    return a * a * a * (a * (6 * a - 15) + 10);
}

float spinAngle(float start, float final, float t) {
    // Times past the end stay on the final angle; 2 of 4 seconds is exactly halfway.
    const float a = std::clamp(t / kSpinSeconds, 0.0f, 1.0f);
    return start + (final - start) * smootherstep(a);
}

Countdown countdown(std::int64_t dueTicks, std::int64_t nowTicks) {
    // Components of the difference, truncated toward zero as a time span's are.
    const std::int64_t seconds = (dueTicks - nowTicks) / ticks::kTicksPerSecond;
    // 3725 seconds become 1, 2 and 5.
    return {static_cast<int>(seconds / 3600 % 24), static_cast<int>(seconds / 60 % 60),
            static_cast<int>(seconds % 60)};
}

std::string clockText(int hours, int minutes, int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
    return text;
}

std::int64_t cooldownTicks(int hours, int minutes, int seconds) {
    return (static_cast<std::int64_t>(hours) * 3600 + static_cast<std::int64_t>(minutes) * 60 +
            seconds) *
           ticks::kTicksPerSecond;
}

int counterValue(int previous, int current, float t) {
    if (t >= kCounterSeconds) {
        return current;
    }
    // The factor 2 is one divided by kCounterSeconds, so both must change together. From 1000 to
    // 700, 0.25 seconds shows 850.
    return static_cast<int>(
        std::floor(static_cast<float>(previous) + static_cast<float>(current - previous) * 2 * t));
}

} // namespace rewards
