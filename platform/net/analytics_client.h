#pragma once
// The analytics platform the game logs its events to. A binding registers itself as the App's
// service (App::setService<net::AnalyticsClient>); the game calls only this. The binding
// (HttpAnalyticsClient) queues the events on the device and sends them to the server.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace net {

/// A parameter value of an analytics event.
using AnalyticsValue = std::variant<std::string, int64_t, double, bool>;
/// An event's parameters by name.
using AnalyticsParams = std::map<std::string, AnalyticsValue, std::less<>>;

/// Logs named events. Every callback runs on the main thread, inside the device's frame.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    /// Makes sure the platform can log; `done` runs once that is settled, whatever the outcome.
    virtual void checkAndFixDependencies(std::function<void()> done) = 0;
    /// Starts or stops collecting; an event logged while stopped is dropped.
    virtual void setCollectionEnabled(bool enabled) = 0;
    /// Logs an event; one that breaks the platform's bounds (name, parameter count or size) is
    /// dropped with a log line rather than sent and refused.
    virtual void logEvent(std::string_view name, const AnalyticsParams& params = {}) = 0;
    /// Delivers what arrived and sends what is due; called at the start of every frame.
    virtual void service() = 0;
};

} // namespace net
