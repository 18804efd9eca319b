#pragma once
// The server's time source, injectable so tests run on a virtual clock.

#include <chrono>
#include <cstdint>

namespace server {

/// Monotonic time for time-outs and rates.
using Time = std::chrono::nanoseconds;

/// Time source of the server core.
class Clock {
public:
    virtual ~Clock() = default;
    /// Monotonic time; only differences matter.
    virtual Time now() const = 0;
    /// Wall-clock seconds since 1970, for token expiry.
    virtual int64_t unixSeconds() const = 0;
};

/// The machine's clocks.
class SystemClock final : public Clock {
public:
    Time now() const override {
        return std::chrono::duration_cast<Time>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    int64_t unixSeconds() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace server
