// Per-key request budgets with a bounded table, on a virtual clock.

#include <gtest/gtest.h>

#include <string>

#include "server/backend/keyed_rate_limiter.h"

namespace {

using namespace server::backend;
using namespace std::chrono_literals;
using server::Time;

// One request a second on average, three at once, at most four keys.
const KeyedRateSettings kSettings{1.0, 3, 4};

int granted(KeyedRateLimiter& limiter, const std::string& key, int tries, Time at) {
    int n = 0;
    for (int i = 0; i < tries; ++i)
        n += limiter.take(key, at) ? 1 : 0;
    return n;
}

TEST(KeyedRateLimiter, EachKeyHasItsOwnBudgetThatRefillsWithTime) {
    KeyedRateLimiter limiter(kSettings);
    const Time t0 = 100s;
    struct Step {
        const char* key;
        Time at;
        int tries;
        int granted;
    };
    // clang-format off
    const Step steps[] = {
        {"10.0.0.1", t0,              5, 3}, // the burst, then TooManyRequests
        {"10.0.0.2", t0,              2, 2}, // another address is not affected
        {"10.0.0.1", t0 + 500ms,      1, 0}, // half a request refilled is not one
        {"10.0.0.1", t0 + 1s,         2, 1}, // one a second
        {"10.0.0.1", t0 + 1h,         5, 3}, // never more than the burst
    };
    // clang-format on
    for (const auto& s : steps)
        EXPECT_EQ(granted(limiter, s.key, s.tries, s.at), s.granted)
            << s.key << " at " << s.at.count();
}

TEST(KeyedRateLimiter, TableNeverHoldsMoreThanItsBound) {
    KeyedRateLimiter limiter(kSettings);
    for (int i = 0; i < 1000; ++i) {
        limiter.take("key" + std::to_string(i), 100s);
        ASSERT_LE(limiter.size(), kSettings.maxKeys);
    }
}

TEST(KeyedRateLimiter, AFullTableForgetsTheLeastRecentKeyNotTheSpentOne) {
    KeyedRateLimiter limiter(kSettings);
    const Time t0 = 100s;
    EXPECT_EQ(granted(limiter, "attacker", 4, t0), 3);
    for (const char* other : {"x", "y", "z"})
        limiter.take(other, t0 + 500ms);
    EXPECT_FALSE(limiter.take("attacker", t0 + 500ms)); // still spent, and now the most recent
    limiter.take("w", t0 + 500ms);                      // the table is full: "x" goes
    EXPECT_EQ(limiter.size(), kSettings.maxKeys);
    EXPECT_FALSE(limiter.take("attacker", t0 + 500ms));
    EXPECT_EQ(granted(limiter, "x", 3, t0 + 500ms), 3); // forgotten, so a fresh budget
}

TEST(KeyedRateLimiter, KeysIdleLongEnoughToBeFullAgainAreForgotten) {
    KeyedRateLimiter limiter(kSettings);
    limiter.take("a", 100s);
    limiter.take("b", 102s);
    EXPECT_EQ(limiter.size(), 2u);
    limiter.take("c", 103s); // "a" has been idle for burst / rate = 3 s
    EXPECT_EQ(limiter.size(), 2u);
}

TEST(KeyedRateLimiter, ARequestFreeSettingIsRefused) {
    EXPECT_THROW(KeyedRateLimiter({0, 3, 4}), std::invalid_argument);
    EXPECT_THROW(KeyedRateLimiter({1, 0.5, 4}), std::invalid_argument);
    EXPECT_THROW(KeyedRateLimiter({1, 3, 0}), std::invalid_argument);
}

} // namespace
