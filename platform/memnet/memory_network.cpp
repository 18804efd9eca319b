/*
 * Simulates connections by putting each delivery, close and timer into one queue ordered by
 * virtual time and then by sequence number. connect() queues the opening, whose arrival creates
 * the server end and calls the acceptor; send() and close() queue behind it through
 * deliveryTime(). Nothing runs until advance() takes entries out and calls them. Both endpoints
 * share one Pipe, which queued entries also keep alive, while the network itself holds pipes only
 * weakly.
 */
#include "platform/memnet/memory_network.h"

#include <algorithm>
#include <climits>

namespace net {

/// Both directions of one pipe; side 0 is the client, side 1 the server.
struct MemoryEndpoint::Pipe {
    // Null once the network is destroyed; send(), close() and cut() then do nothing.
    MemoryNetwork* network = nullptr;
    std::string address;
    std::string clientAddress = "127.0.0.1";
    // Shared by both ends: after one closes, the other can no longer send, even before its close
    // handler has run.
    bool open = true;
    bool accepted = false;
    LinkQuality quality[2]; // what side i sends
    // Latest arrival time given out per sending side; deliveryTime() never goes below it, which
    // keeps the stream in order.
    SimDuration lastDelivery[2] = {SimDuration{0}, SimDuration{0}};
    FrameHandler onFrame[2];
    CloseHandler onClose[2];
    // Set once side i has closed or heard the close, so its close handler runs at most once.
    bool closeHeard[2] = {false, false};
    std::weak_ptr<MemoryEndpoint> serverEnd;
};

namespace {

// Jitter is drawn in the generator's int range: up to about 35 minutes, far past any use.
constexpr int64_t kMaxJitterMicros = INT32_MAX - 1;
constexpr double kMaxLoss = 0.99;

void hearClose(MemoryEndpoint::Pipe& pipe, int side) {
    if (pipe.closeHeard[side])
        return;
    // Marked before the handler runs, so a close or cut made from inside it cannot trigger a
    // second call.
    pipe.closeHeard[side] = true;
    auto handler = std::move(pipe.onClose[side]);
    pipe.onFrame[side] = nullptr;
    if (handler)
        handler();
}

} // namespace

void MemoryEndpoint::setHandlers(FrameHandler onFrame, CloseHandler onClose) {
    pipe_->onFrame[side_] = std::move(onFrame);
    pipe_->onClose[side_] = std::move(onClose);
}

void MemoryEndpoint::send(std::string frame) {
    auto pipe = pipe_;
    if (!pipe->open || !pipe->network)
        return;
    const int to = 1 - side_;
    const auto at = pipe->network->deliveryTime(*pipe, side_);
    pipe->network->queue_.emplace(std::make_pair(at, pipe->network->nextSeq_++),
                                  [pipe, to, frame = std::move(frame)]() mutable {
                                      // A closed pipe alone does not stop a frame: those sent
                                      // before close() still arrive until the receiving side has
                                      // heard the close.
                                      if (!pipe->open && pipe->closeHeard[to])
                                          return;
                                      if (pipe->onFrame[to])
                                          pipe->onFrame[to](std::move(frame));
                                  });
}

void MemoryEndpoint::close() {
    auto pipe = pipe_;
    if (!pipe->open || !pipe->network)
        return;
    pipe->open = false;
    // The closing end knows; only the other end hears it, after what was already sent.
    pipe->closeHeard[side_] = true;
    pipe->onFrame[side_] = nullptr;
    pipe->onClose[side_] = nullptr;
    const int to = 1 - side_;
    const auto at = pipe->network->deliveryTime(*pipe, side_);
    pipe->network->queue_.emplace(std::make_pair(at, pipe->network->nextSeq_++),
                                  [pipe, to] { hearClose(*pipe, to); });
}

void MemoryEndpoint::cut() {
    auto pipe = pipe_;
    // An already closed pipe is not turned away here, so cut() after close() still discards frames
    // in flight and brings the close forward.
    if (!pipe->network)
        return;
    pipe->open = false;
    // Whatever is in flight is lost; the other end hears the break at once.
    pipe->closeHeard[side_] = true;
    pipe->onFrame[side_] = nullptr;
    pipe->onClose[side_] = nullptr;
    const int to = 1 - side_;
    pipe->onFrame[to] = nullptr;
    if (pipe->closeHeard[to])
        return;
    auto* network = pipe->network;
    // Queued at the current time without latency, so the handler runs in advance() and not inside
    // this call.
    network->queue_.emplace(std::make_pair(network->now_, network->nextSeq_++),
                            [pipe, to] { hearClose(*pipe, to); });
}

void MemoryEndpoint::setClientAddress(std::string address) {
    pipe_->clientAddress = std::move(address);
}

const std::string& MemoryEndpoint::clientAddress() const {
    return pipe_->clientAddress;
}

bool MemoryEndpoint::isOpen() const {
    return pipe_->open;
}

void MemoryEndpoint::setSendQuality(const LinkQuality& quality) {
    pipe_->quality[side_] = quality;
}

MemoryNetwork::MemoryNetwork(uint64_t seed) : random_(seed) {}

MemoryNetwork::~MemoryNetwork() {
    // Pending callbacks are dropped unrun. Endpoints may outlive the network, so each living pipe
    // is then detached and its handlers released without a close being reported.
    queue_.clear();
    for (auto& weak : pipes_) {
        if (auto pipe = weak.lock()) {
            pipe->network = nullptr;
            pipe->open = false;
            for (int side = 0; side < 2; ++side) {
                pipe->onFrame[side] = nullptr;
                pipe->onClose[side] = nullptr;
            }
        }
    }
}

SimDuration MemoryNetwork::deliveryTime(MemoryEndpoint::Pipe& pipe, int fromSide) {
    const auto& q = pipe.quality[fromSide];
    SimDuration delay = q.latency;
    const auto jitterMicros = std::chrono::duration_cast<std::chrono::microseconds>(q.jitter);
    if (jitterMicros.count() > 0) {
        // The cap leaves room for the + 1 below, which would overflow an int at INT32_MAX.
        const int most =
            static_cast<int>(std::min<int64_t>(jitterMicros.count(), kMaxJitterMicros));
        delay += std::chrono::microseconds(random_.range(0, most + 1));
    }
    if (q.loss > 0) {
        // Each retry may be lost again; a certain loss would never deliver.
        const float loss = static_cast<float>(std::min(q.loss, kMaxLoss));
        // With loss 0.5, draws of 0.3 and then 0.7 add one retransmitDelay.
        while (random_.value() < loss)
            delay += q.retransmitDelay;
    }
    // If the previous message is due at 50 ms and this one would arrive at 30 ms, it also gets 50
    // ms; its higher sequence number puts it second.
    const auto at = std::max(now_ + delay, pipe.lastDelivery[fromSide]);
    pipe.lastDelivery[fromSide] = at;
    return at;
}

void MemoryNetwork::advance(SimDuration step) {
    const auto until = now_ + step;
    while (!queue_.empty() && queue_.begin()->first.first <= until) {
        // The entry leaves the queue before it runs, so its callback may schedule or cancel
        // freely. Anything it adds that is due by `until` runs in this same call.
        auto node = queue_.extract(queue_.begin());
        now_ = std::max(now_, node.key().first);
        timerTimes_.erase(node.key().second);
        node.mapped()();
    }
    now_ = until;
}

// This is a point on the virtual clock, not a delay; subtract now() to get a step for advance().
SimDuration MemoryNetwork::nextDue() const {
    return queue_.empty() ? SimDuration::max() : queue_.begin()->first.first;
}

MemoryNetwork::TimerId MemoryNetwork::schedule(SimDuration delay, std::function<void()> fn) {
    const auto id = nextSeq_++;
    // A negative delay counts as zero, so a timer is never placed in the past.
    const auto at = now_ + std::max(delay, SimDuration{0});
    queue_.emplace(std::make_pair(at, id), std::move(fn));
    timerTimes_.emplace(id, at);
    return id;
}

void MemoryNetwork::cancel(TimerId id) {
    // Timers that have run or were already cancelled are no longer listed, so cancelling them
    // again does nothing.
    const auto it = timerTimes_.find(id);
    if (it == timerTimes_.end())
        return;
    queue_.erase(std::make_pair(it->second, id));
    timerTimes_.erase(it);
}

void MemoryNetwork::listen(const std::string& address, Acceptor acceptor) {
    listeners_[address] = std::move(acceptor);
}

void MemoryNetwork::unlisten(const std::string& address) {
    listeners_.erase(address);
}

std::shared_ptr<MemoryEndpoint> MemoryNetwork::connect(const std::string& address,
                                                       const LinkQuality& toServer,
                                                       const LinkQuality& toClient) {
    auto pipe = std::make_shared<MemoryEndpoint::Pipe>();
    pipe->network = this;
    pipe->address = address;
    // Forgets pipes nobody holds any more, so the list does not grow with every connection.
    std::erase_if(pipes_, [](const auto& weak) { return weak.expired(); });
    pipes_.push_back(pipe);
    // The default applies only when latency, jitter and loss are zero both ways; one non-zero
    // value makes both arguments count as given. A retransmitDelay alone does not.
    const bool useDefault = toServer.latency.count() == 0 && toServer.jitter.count() == 0 &&
                            toServer.loss == 0 && toClient.latency.count() == 0 &&
                            toClient.jitter.count() == 0 && toClient.loss == 0;
    pipe->quality[0] = useDefault ? defaultQuality_ : toServer;
    pipe->quality[1] = useDefault ? defaultQuality_ : toClient;
    auto client = std::shared_ptr<MemoryEndpoint>(new MemoryEndpoint(pipe, 0));
    // The opening travels like a frame, so frames sent right after it queue behind it.
    const auto at = deliveryTime(*pipe, 0);
    queue_.emplace(std::make_pair(at, nextSeq_++), [this, pipe] {
        // A client that closed or cut before the opening arrived is never shown to the acceptor.
        if (!pipe->open)
            return;
        const auto listener = listeners_.find(pipe->address);
        if (listener == listeners_.end()) {
            pipe->open = false;
            // Refusal travels back to the client.
            const auto back = deliveryTime(*pipe, 1);
            queue_.emplace(std::make_pair(back, nextSeq_++), [pipe] { hearClose(*pipe, 0); });
            pipe->closeHeard[1] = true;
            return;
        }
        pipe->accepted = true;
        auto server = std::shared_ptr<MemoryEndpoint>(new MemoryEndpoint(pipe, 1));
        pipe->serverEnd = server;
        listener->second(server);
    });
    return client;
}

} // namespace net
