// HTTP over the in-memory network: one pipe kept open for the requests, one request in flight at
// a time; the answer, a drop and the time-out all arrive inside MemoryNetwork::advance and wait
// for poll().

#include <deque>
#include <optional>
#include <utility>

#include "platform/net/http_channel.h"
#include "platform/net/http_wire.h"

namespace net {
namespace {

// The work is done in a shared State that network callbacks reach through weak pointers, so a
// callback arriving after the channel is gone finds nothing and returns. No pipe is opened until
// the first send().
class MemoryHttpChannel final : public HttpChannel {
public:
    MemoryHttpChannel(MemoryNetwork& network, std::string address, LinkQuality toServer,
                      LinkQuality toClient, std::chrono::milliseconds timeout)
        : state_(std::make_shared<State>(network)) {
        state_->address = std::move(address);
        state_->toServer = toServer;
        state_->toClient = toClient;
        state_->timeout = timeout;
    }
    // Uses the network, which therefore has to outlive the channel. Requests still queued or in
    // flight end without an outcome.
    ~MemoryHttpChannel() override {
        state_->network.cancel(state_->timer);
        if (state_->endpoint)
            state_->endpoint->close();
    }
    MemoryHttpChannel(const MemoryHttpChannel&) = delete;
    MemoryHttpChannel& operator=(const MemoryHttpChannel&) = delete;

    // While a request is in flight the new one only queues; finish() starts it in its turn, in the
    // order sent.
    void send(uint64_t id, HttpCall call) override {
        state_->queue.emplace_back(id, std::move(call));
        if (!state_->inFlight)
            State::next(state_);
    }

    void poll(std::vector<HttpOutcome>& out) override {
        for (auto& outcome : state_->outcomes)
            out.push_back(std::move(outcome));
        state_->outcomes.clear();
    }

    int connectionsOpened() const override { return state_->opened; }

private:
    struct State : std::enable_shared_from_this<State> {
        explicit State(MemoryNetwork& n) : network(n) {}

        // Starts the oldest queued request, reusing the pipe if it is still open. Callers make
        // sure that none is in flight.
        static void next(const std::shared_ptr<State>& self) {
            if (self->queue.empty())
                return;
            auto [id, call] = std::move(self->queue.front());
            self->queue.pop_front();
            if (!self->endpoint || !self->endpoint->isOpen())
                open(self);
            self->inFlight = id;
            self->endpoint->send(encodeHttpCall(call, self->address));
            // Weak, so that a pending timer does not keep the state alive. The time-out starts
            // here, so time spent waiting in the queue does not count, but opening a pipe does.
            std::weak_ptr<State> weak = self;
            self->timer = self->network.schedule(self->timeout, [weak] {
                if (auto me = weak.lock())
                    me->finish({0, HttpFailure::TimedOut, 0, {}, {}}, true);
            });
        }

        static void open(const std::shared_ptr<State>& self) {
            self->endpoint = self->network.connect(memoryHttpAddress(self->address), self->toServer,
                                                   self->toClient);
            // Reset for each new pipe, since it tells how a later drop of that pipe is reported.
            self->answered = false;
            ++self->opened;
            std::weak_ptr<State> weak = self;
            // The state owns the endpoint and the endpoint holds these handlers, so a strong
            // pointer in them would form a cycle that is never freed.
            self->endpoint->setHandlers(
                [weak](const std::string& text) {
                    auto me = weak.lock();
                    // Answers carry no request id; whatever arrives belongs to the request in
                    // flight, and text arriving with none is dropped.
                    if (!me || !me->inFlight)
                        return;
                    me->answered = true;
                    auto answer = decodeHttpAnswer(text);
                    // Text that does not decode leaves the pipe in doubt, so it is closed and the
                    // request is reported as a lost connection.
                    if (!answer)
                        return me->finish({0, HttpFailure::ConnectionLost, 0, {}, {}}, true);
                    me->finish({0, HttpFailure::None, answer->status,
                                std::move(answer->contentType), std::move(answer->body)},
                               !answer->keepAlive);
                },
                [weak] {
                    auto me = weak.lock();
                    if (!me)
                        return;
                    me->endpoint.reset();
                    if (me->inFlight)
                        me->finish({0,
                                    me->answered ? HttpFailure::ConnectionLost
                                                 : HttpFailure::ConnectFailed,
                                    0,
                                    {},
                                    {}},
                                   false);
                });
        }

        /// Ends the request in flight and starts the next one.
        void finish(HttpOutcome outcome, bool closeConnection) {
            network.cancel(timer);
            timer = 0;
            // Needs a request in flight. Callers pass 0 as the id, and the real one is filled in
            // here.
            outcome.id = *inFlight;
            inFlight.reset();
            outcomes.push_back(std::move(outcome));
            // After a time-out the pipe must go: a late answer on it would otherwise be taken for
            // the answer to the next request.
            if (closeConnection && endpoint) {
                endpoint->close();
                endpoint.reset();
            }
            // Queued requests were never sent, so a fresh connection may carry them.
            next(shared_from_this());
        }

        MemoryNetwork& network;
        std::string address;
        LinkQuality toServer;
        LinkQuality toClient;
        std::chrono::milliseconds timeout{kDefaultHttpTimeout};
        std::shared_ptr<MemoryEndpoint> endpoint;
        std::deque<std::pair<uint64_t, HttpCall>> queue;
        std::optional<uint64_t> inFlight;
        std::deque<HttpOutcome> outcomes;
        MemoryNetwork::TimerId timer = 0;
        bool answered = false; ///< the open pipe brought an answer (so it reached the server)
        int opened = 0;
    };

    std::shared_ptr<State> state_;
};

} // namespace

std::unique_ptr<HttpChannel> makeMemoryHttpChannel(MemoryNetwork& network,
                                                   const std::string& address,
                                                   const LinkQuality& toServer,
                                                   const LinkQuality& toClient,
                                                   std::chrono::milliseconds timeout) {
    return std::make_unique<MemoryHttpChannel>(network, address, toServer, toClient, timeout);
}

} // namespace net
