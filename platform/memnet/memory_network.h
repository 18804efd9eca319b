#pragma once
// An in-memory network on a virtual clock, for tests: listeners by name, reliable ordered
// pipes with latency, jitter and loss per direction, and timers. Nothing happens until the
// harness advances the clock; then deliveries and timers run in time order (ties in the order
// they were scheduled), so a run is the same every time for the same seed. No threads.
//
// A lost message is modelled as a retransmission: it arrives one retransmit delay later, and
// nothing after it on the same direction overtakes it (the stream stays ordered).
//
// Jitter and loss are drawn from the engine's generator with its own uniform draws, never the
// standard library's distributions (which differ between library versions), so a seed gives the
// same run on every platform.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/random.h"

namespace net {

/// Virtual time since the network was made.
using SimDuration = std::chrono::nanoseconds;

/// Quality of one direction of a pipe.
struct LinkQuality {
    SimDuration latency{0};
    SimDuration jitter{0}; ///< extra delay drawn uniformly from [0, jitter], in whole microseconds
    double loss = 0.0;     ///< chance that a message needs one retransmission; capped at 0.99
    SimDuration retransmitDelay = std::chrono::milliseconds(200);
};

class MemoryNetwork;

/// One end of a pipe. Frames sent on it arrive at the other end, in order.
class MemoryEndpoint {
public:
    using FrameHandler = std::function<void(std::string frame)>;
    using CloseHandler = std::function<void()>;

    /// Handlers run on delivery, inside MemoryNetwork::advance.
    void setHandlers(FrameHandler onFrame, CloseHandler onClose);
    /// Queues a frame for the other end; ignored once closed.
    void send(std::string frame);
    /// Closes both directions: the other end hears it after what was already sent; this end's
    /// handlers are dropped at once.
    void close();
    /// Breaks the pipe at once: nothing in flight arrives; the other end hears the break.
    void cut();
    bool isOpen() const;
    /// The connecting side's address as the listening side sees it, "127.0.0.1" unless set
    /// (tests set it on the client end before the opening arrives, to play several hosts).
    void setClientAddress(std::string address);
    const std::string& clientAddress() const;
    /// Quality of what this end sends.
    void setSendQuality(const LinkQuality& quality);

    /// Both directions of a pipe (defined in the implementation).
    struct Pipe;

private:
    friend class MemoryNetwork;
    MemoryEndpoint(std::shared_ptr<Pipe> pipe, int side) : pipe_(std::move(pipe)), side_(side) {}
    std::shared_ptr<Pipe> pipe_;
    int side_ = 0;
};

/// The network: listeners, pipes, virtual clock and timers.
class MemoryNetwork {
public:
    using Acceptor = std::function<void(std::shared_ptr<MemoryEndpoint>)>;
    using TimerId = uint64_t;

    explicit MemoryNetwork(uint64_t seed = 1);
    ~MemoryNetwork();
    MemoryNetwork(const MemoryNetwork&) = delete;
    MemoryNetwork& operator=(const MemoryNetwork&) = delete;

    SimDuration now() const { return now_; }
    /// Runs everything due up to now + step, in time order, and leaves the clock there.
    void advance(SimDuration step);
    /// Time of the next scheduled thing, or nullopt-like max() when nothing is pending.
    SimDuration nextDue() const;

    TimerId schedule(SimDuration delay, std::function<void()> fn);
    void cancel(TimerId id);

    /// Accepts pipes to `address`; the acceptor runs when the opening reaches the listener.
    void listen(const std::string& address, Acceptor acceptor);
    void unlisten(const std::string& address);
    /// Opens a pipe. The client end works at once (frames queue behind the opening); when
    /// nobody listens at the address, the client end is closed after the latency.
    std::shared_ptr<MemoryEndpoint> connect(const std::string& address,
                                            const LinkQuality& toServer = {},
                                            const LinkQuality& toClient = {});
    /// Default quality for pipes opened without one.
    void setDefaultQuality(const LinkQuality& quality) { defaultQuality_ = quality; }

private:
    friend class MemoryEndpoint;
    SimDuration deliveryTime(MemoryEndpoint::Pipe& pipe, int fromSide);

    SimDuration now_{0};
    uint64_t nextSeq_ = 1;
    std::map<std::pair<SimDuration, uint64_t>, std::function<void()>> queue_;
    std::map<TimerId, SimDuration> timerTimes_;
    std::map<std::string, Acceptor> listeners_;
    std::vector<std::weak_ptr<MemoryEndpoint::Pipe>> pipes_; // to detach them when we go
    engine::Random random_;
    LinkQuality defaultQuality_;
};

/// Where a server listening as `address` takes its HTTP requests: one request per message on
/// the pipe and one answer per message back, as HTTP/1.1 text.
inline std::string memoryHttpAddress(const std::string& address) {
    return address + "#http";
}

} // namespace net
