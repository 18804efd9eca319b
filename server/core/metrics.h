#pragma once
// Counters of the server, read by /metrics. Atomic so a transport's I/O threads may add bytes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace server {

/// Prometheus counters and gauges.
struct Metrics {
    std::atomic<int64_t> connectionsOpen{0};
    std::atomic<uint64_t> connectionsTotal{0};
    std::atomic<int64_t> rooms{0};
    std::atomic<uint64_t> messagesIn{0};
    std::atomic<uint64_t> messagesOut{0};
    std::atomic<uint64_t> bytesIn{0};
    std::atomic<uint64_t> bytesOut{0};
    std::atomic<uint64_t> errors{0};
    std::atomic<uint64_t> eventsRelayed{0};
    std::atomic<uint64_t> slowReadersDropped{0}; ///< over their queued bytes' cap
    std::atomic<uint64_t> preHelloDropped{0};    ///< let go to keep the pre-hello caps

    /// The Prometheus text exposition, with process CPU and resident memory, and the sections
    /// services added.
    std::string render() const;
    /// Adds lines of a service (its own counters) to every render; thread-safe.
    void addSection(std::function<std::string()> render);

private:
    mutable std::mutex sectionsMutex_;
    std::vector<std::function<std::string()>> sections_;
};

} // namespace server
