#pragma once
// Counters of the server, read by /metrics. Atomic so a transport's I/O threads may add bytes.

#include <atomic>
#include <cstdint>
#include <string>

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

    /// The Prometheus text exposition, with process CPU and resident memory.
    std::string render() const;
};

} // namespace server
