/*
 * Pairs a list of buckets, ordered by last use, with a map from key to list position, so finding,
 * renewing or dropping a key needs no scan of the table.
 */
#include "server/backend/keyed_rate_limiter.h"

#include <stdexcept>

namespace server::backend {

KeyedRateLimiter::KeyedRateLimiter(KeyedRateSettings settings) : settings_(settings) {
    if (settings_.rate <= 0 || settings_.burst < 1 || settings_.maxKeys == 0)
        throw std::invalid_argument("rate limit settings must allow at least one request");
    // The default burst of 5 at 1/6 a second gives 30 seconds.
    refillTime_ = std::chrono::duration_cast<Time>(
        std::chrono::duration<double>(settings_.burst / settings_.rate));
}

bool KeyedRateLimiter::take(std::string_view key, Time now) {
    forgetOld(now);
    auto found = buckets_.find(key);
    if (found == buckets_.end()) {
        if (buckets_.size() >= settings_.maxKeys) {
            // The map's key is a view into this list node's string, so the map entry goes first;
            // popping first would leave erase reading freed memory.
            buckets_.erase(order_.front().key);
            order_.pop_front();
        }
        order_.push_back(
            Bucket{std::string(key), RateLimiter(settings_.rate, settings_.burst, now), now});
        found = buckets_.emplace(order_.back().key, std::prev(order_.end())).first;
    } else {
        order_.splice(order_.end(), order_, found->second);
    }
    Bucket& bucket = *found->second;
    bucket.lastUsed = now;
    return bucket.limiter.take(now);
}

void KeyedRateLimiter::forgetOld(Time now) {
    // Stopping at the first recent bucket is enough only while callers pass a `now` that never
    // runs backwards.
    while (!order_.empty() && now - order_.front().lastUsed >= refillTime_) {
        buckets_.erase(order_.front().key);
        order_.pop_front();
    }
}

} // namespace server::backend
