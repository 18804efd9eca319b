#pragma once
// Request budgets per key (an address or an account) for logins, registrations and recovery
// mails; a refused take is answered TooManyRequests. Memory is bounded: the table holds at most
// `maxKeys` buckets and forgets the least recently used first. A bucket untouched for
// burst / rate seconds is full again, so forgetting it changes nothing.

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/core/clock.h"
#include "server/core/rate_limiter.h"

namespace server::backend {

/// Budget of each key and the size of the table.
struct KeyedRateSettings {
    double rate = 1.0 / 6; ///< requests a second on average, per key
    double burst = 5;      ///< requests at once, per key
    std::size_t maxKeys = 100'000;
};

/// A token bucket per key, in a table of bounded size.
class KeyedRateLimiter {
public:
    explicit KeyedRateLimiter(KeyedRateSettings settings);

    /// Takes one request from `key`'s budget; false when it is spent (TooManyRequests).
    bool take(std::string_view key, Time now);

    std::size_t size() const { return buckets_.size(); }

private:
    struct Bucket {
        std::string key;
        RateLimiter limiter;
        Time lastUsed{0};
    };
    using Order = std::list<Bucket>; // least recently used first

    void forgetOld(Time now);

    KeyedRateSettings settings_;
    Time refillTime_{0};
    Order order_;
    std::unordered_map<std::string_view, Order::iterator> buckets_; // views into order_'s keys
};

} // namespace server::backend
