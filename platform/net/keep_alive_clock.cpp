/*
 * Keeps the moment of the last service and the time-out as atomics, from which links on any thread
 * work out whether to ping, expire or wait. serviced() moves that moment forward, and
 * setBackgroundTimeout() changes the limit and then tells the watchers.
 */
#include "platform/net/keep_alive_clock.h"

#include <algorithm>
#include <limits>

namespace net {

KeepAliveClock::KeepAliveClock(TimeSource now, double backgroundTimeoutSeconds)
    : now_(std::move(now)) {
    setBackgroundTimeout(backgroundTimeoutSeconds);
    serviced();
}

std::shared_ptr<KeepAliveClock> KeepAliveClock::steady() {
    return std::make_shared<KeepAliveClock>([] {
        return std::chrono::duration_cast<Time>(
            std::chrono::steady_clock::now().time_since_epoch());
    });
}

void KeepAliveClock::serviced() {
    lastServiced_ = now().count();
}

void KeepAliveClock::setBackgroundTimeout(double seconds) {
    seconds = std::max(0.0, seconds);
    timeoutSeconds_ = seconds;
    timeoutNanos_ =
        std::chrono::duration_cast<Time>(std::chrono::duration<double>(seconds)).count();
    std::map<int, std::function<void()>> watchers;
    {
        // Watchers are called on a copy, outside the lock, because the mutex is not recursive and
        // a watcher may itself call watchTimeout() or unwatchTimeout().
        std::lock_guard lock(watchersMutex_);
        watchers = watchers_;
    }
    for (const auto& [id, changed] : watchers)
        changed();
}

KeepAliveClock::Time KeepAliveClock::awayAfter() const {
    const int64_t last = lastServiced_.load();
    const int64_t timeout = timeoutNanos_.load();
    // A time-out of centuries means never.
    if (timeout > std::numeric_limits<int64_t>::max() - last)
        return Time::max();
    return Time(last + timeout);
}

int KeepAliveClock::watchTimeout(std::function<void()> changed) {
    std::lock_guard lock(watchersMutex_);
    const int id = nextWatcher_++;
    watchers_.emplace(id, std::move(changed));
    return id;
}

void KeepAliveClock::unwatchTimeout(int id) {
    std::lock_guard lock(watchersMutex_);
    watchers_.erase(id);
}

bool KeepAliveClock::expired() const {
    return now().count() - lastServiced_.load() > timeoutNanos_.load();
}

KeepAliveClock::Action KeepAliveClock::check(Time& lastPing) const {
    // Expiry comes before a due ping, so an expired link does not ping again.
    if (expired())
        return Action::Expire;
    const auto time = now();
    if (time - lastPing >= kPingInterval) {
        // Counted from now, not from the missed deadline: a check 3.5 s after the last ping sends
        // one ping, not three.
        lastPing = time;
        return Action::Ping;
    }
    return Action::Nothing;
}

} // namespace net
