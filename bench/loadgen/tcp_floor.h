#pragma once
// The loopback TCP ping-pong floor: a 64-byte round trip between two threads, each pinned to a
// core of its own, paced like the relay's clients (they also sleep between events). Relay
// latency is judged against it, taken in the same run.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace loadgen {

/// Round trips of a raw TCP pair; samples in 100 ns units.
class TcpFloor {
public:
    /// Cores for the echo and the pinging thread; -1 leaves a thread unpinned.
    TcpFloor(int echoCpu, int pingCpu);
    ~TcpFloor();
    TcpFloor(const TcpFloor&) = delete;
    TcpFloor& operator=(const TcpFloor&) = delete;

    /// Starts keeping samples (and forgets earlier ones).
    void startSampling();
    /// Stops keeping samples and hands them over.
    std::vector<uint32_t> stopSampling();
    /// Why the pair stopped early, if it did (then the samples end there).
    std::optional<std::string> failure() const;

private:
    void echo();
    void ping();

    int echoCpu_;
    int pingCpu_;
    int listener_ = -1;
    int echoSocket_ = -1;
    int pingSocket_ = -1;
    std::thread echo_;
    std::thread pinger_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> sampling_{false};
    mutable std::mutex mutex_; ///< guards what follows
    std::optional<std::string> failure_;
    std::vector<uint32_t> samples_;
};

} // namespace loadgen
