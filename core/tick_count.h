#pragma once
// The profile's time format: 100-nanosecond ticks since 00:00 on 1 January of the year 1
// (proleptic Gregorian), counted in the device's local time, written in decimal.

#include <chrono>
#include <cstdint>
#include <string>

namespace ticks {

/// Ticks between the year 1 and the Unix epoch.
inline constexpr std::int64_t kUnixEpochTicks = 621355968000000000;
inline constexpr std::int64_t kTicksPerSecond = 10000000;

/// The tick count of `utc` seen on a clock `utcOffsetSeconds` ahead of UTC.
std::int64_t tickCount(std::chrono::system_clock::time_point utc, long utcOffsetSeconds);
/// The tick count of the device's local clock now.
std::int64_t nowTicks();
/// nowTicks() as the decimal text the profile stores.
std::string nowTickText();

} // namespace ticks
