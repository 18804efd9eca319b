#pragma once
// Token bucket: `rate` messages a second on average, `burst` at once.

#include <algorithm>

#include "server/core/clock.h"

namespace server {

/// Per-connection message budget.
class RateLimiter {
public:
    RateLimiter() = default;
    RateLimiter(double rate, double burst, Time now)
        : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}

    /// Takes one message from the budget; false when it is spent.
    bool take(Time now) {
        const double elapsed = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        tokens_ = std::min(burst_, tokens_ + elapsed * rate_);
        if (tokens_ < 1.0)
            return false;
        tokens_ -= 1.0;
        return true;
    }

private:
    double rate_ = 0;
    double burst_ = 0;
    double tokens_ = 0;
    Time last_{0};
};

} // namespace server
