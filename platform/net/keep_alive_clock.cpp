#include "platform/net/keep_alive_clock.h"

#include <algorithm>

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
}

bool KeepAliveClock::expired() const {
    return now().count() - lastServiced_.load() > timeoutNanos_.load();
}

KeepAliveClock::Action KeepAliveClock::check(Time& lastPing) const {
    if (expired())
        return Action::Expire;
    const auto time = now();
    if (time - lastPing >= kPingInterval) {
        lastPing = time;
        return Action::Ping;
    }
    return Action::Nothing;
}

} // namespace net
