#pragma once
// The device's keep-alive decision, shared by its rooms and chat links. Whether the app is still
// there is one fact of the device (it runs frames or it does not), so both links read it from
// one clock: one background time-out, set from either client, and one moment of expiry. Pings
// stay per link, because the server times out each connection on its own.
//
// The links look at the clock from their own side (an I/O thread, or the in-memory network's
// timers) while the device is away, so it is safe to read from any thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace net {

/// When the device last serviced its clients and how long it may stay away.
class KeepAliveClock {
public:
    using Time = std::chrono::nanoseconds;
    using TimeSource = std::function<Time()>;
    enum class Action { Nothing, Ping, Expire };

    /// A link pings when it has not pinged for this long.
    static constexpr std::chrono::milliseconds kPingInterval{1000};

    /// `now` is the links' time: the steady clock for sockets, the network's virtual clock in
    /// memory. It may be called from any thread.
    explicit KeepAliveClock(TimeSource now, double backgroundTimeoutSeconds = 60);
    /// A clock on std::chrono::steady_clock.
    static std::shared_ptr<KeepAliveClock> steady();

    Time now() const { return now_(); }
    /// The device ran a frame (or connected): the background time starts again.
    void serviced();
    /// How long the device may stay away; negative values count as zero.
    void setBackgroundTimeout(double seconds);
    double backgroundTimeout() const { return timeoutSeconds_.load(); }
    /// True once the device has been away longer than the background time-out.
    bool expired() const;
    /// What a link does now. `lastPing` is the link's own; it is moved on when a ping is due.
    Action check(Time& lastPing) const;
    /// The moment after which the device counts as away, unless it is serviced before.
    Time awayAfter() const;

    /// A link that sleeps until its next deadline hears here when the time-out changes (on the
    /// thread that changes it), so a shorter one is not noticed late.
    int watchTimeout(std::function<void()> changed);
    void unwatchTimeout(int id);

private:
    TimeSource now_;
    std::mutex watchersMutex_;
    std::map<int, std::function<void()>> watchers_;
    int nextWatcher_ = 1;
    std::atomic<int64_t> lastServiced_{0};
    std::atomic<int64_t> timeoutNanos_{0};
    std::atomic<double> timeoutSeconds_{0};
};

} // namespace net
