/*
 * Converts system clock time to local ticks by adding the epoch offset and the UTC offset.
 */
#include "core/tick_count.h"

#include <ctime>

namespace ticks {

std::int64_t tickCount(std::chrono::system_clock::time_point utc, long utcOffsetSeconds) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
    const auto sinceEpoch = std::chrono::floor<Ticks>(utc.time_since_epoch()).count();
    // At the Unix epoch, an offset of 3600 seconds adds 36000000000 ticks; the cast makes the
    // product 64-bit where long is narrower.
    return kUnixEpochTicks + sinceEpoch +
           static_cast<std::int64_t>(utcOffsetSeconds) * kTicksPerSecond;
}

std::int64_t nowTicks() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return tickCount(now, local.tm_gmtoff);
}

std::string nowTickText() {
    return std::to_string(nowTicks());
}

} // namespace ticks
