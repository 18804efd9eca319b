#pragma once
// Budget of failed attempts at room names, per user and per address, so private tables cannot
// be found by guessing their names at speed.

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "server/core/clock.h"

namespace server {

/// Failures a key may have: `burst` at once, refilled at `perSecond`.
struct FailureBudget {
    double perSecond = 0;
    double burst = 0;
};

/// Counts failed joins (and creates) by name. While either the user's or the address's budget
/// is spent, every attempt by name is refused before the name is looked at, found or not, so a
/// refusal tells nothing about the name.
class JoinThrottle {
public:
    JoinThrottle(FailureBudget perUser, FailureBudget perAddress)
        : perUser_(perUser), perAddress_(perAddress) {}

    bool allows(const std::string& user, const std::string& address, Time now) {
        return left(users_, perUser_, user, now) >= 1.0 &&
               left(addresses_, perAddress_, address, now) >= 1.0;
    }

    void failed(const std::string& user, const std::string& address, Time now) {
        spend(users_, perUser_, user, now);
        spend(addresses_, perAddress_, address, now);
    }

    /// Forgets keys whose budget is whole again, so the maps hold only recent failures.
    void forgetRested(Time now) {
        forgetRested(users_, perUser_, now);
        forgetRested(addresses_, perAddress_, now);
    }

    std::size_t size() const { return users_.size() + addresses_.size(); }

private:
    struct Bucket {
        double tokens = 0;
        Time last{0};
    };
    using Buckets = std::map<std::string, Bucket>;

    static double refill(Bucket& bucket, const FailureBudget& budget, Time now) {
        const double elapsed = std::chrono::duration<double>(now - bucket.last).count();
        bucket.last = now;
        bucket.tokens = std::min(budget.burst, bucket.tokens + elapsed * budget.perSecond);
        return bucket.tokens;
    }

    static double left(Buckets& buckets, const FailureBudget& budget, const std::string& key,
                       Time now) {
        const auto it = buckets.find(key);
        return it == buckets.end() ? budget.burst : refill(it->second, budget, now);
    }

    static void spend(Buckets& buckets, const FailureBudget& budget, const std::string& key,
                      Time now) {
        const auto it = buckets.try_emplace(key, Bucket{budget.burst, now}).first;
        refill(it->second, budget, now);
        it->second.tokens = std::max(0.0, it->second.tokens - 1.0);
    }

    static void forgetRested(Buckets& buckets, const FailureBudget& budget, Time now) {
        for (auto it = buckets.begin(); it != buckets.end();)
            it =
                refill(it->second, budget, now) >= budget.burst ? buckets.erase(it) : std::next(it);
    }

    FailureBudget perUser_;
    FailureBudget perAddress_;
    Buckets users_;
    Buckets addresses_;
};

} // namespace server
