// The link over the in-memory network: no threads; deliveries and keep-alive run inside
// MemoryNetwork::advance and are queued until the client's service().

#include <deque>

#include "platform/memnet/memory_network.h"
#include "platform/net/link.h"

namespace net {
namespace {

class MemoryLink final : public Link {
public:
    MemoryLink(MemoryNetwork& network, LinkQuality toServer, LinkQuality toClient,
               std::shared_ptr<KeepAliveClock> keepAlive)
        : state_(std::make_shared<State>(network, std::move(keepAlive))) {
        state_->toServer = toServer;
        state_->toClient = toClient;
    }

    ~MemoryLink() override {
        if (state_->endpoint)
            state_->endpoint->close();
        state_->network.cancel(state_->timer);
        state_->endpoint.reset();
    }

    void open(const std::string& address, std::string pingFrame) override {
        auto& s = *state_;
        s.closedReported = false;
        s.endpoint = s.network.connect(address, s.toServer, s.toClient);
        std::weak_ptr<State> weak = state_;
        s.endpoint->setHandlers(
            [weak](std::string frame) {
                if (auto self = weak.lock())
                    self->inbox.push_back({LinkEvent::Kind::Frame, std::move(frame), {}});
            },
            [weak] {
                if (auto self = weak.lock())
                    self->lost(DisconnectCause::ConnectionLost);
            });
        s.pingFrame = std::move(pingFrame);
        s.lastPing = s.network.now();
        State::scheduleCheck(state_);
    }

    void send(std::string frame) override {
        if (state_->endpoint)
            state_->endpoint->send(std::move(frame));
    }

    void close() override { state_->lost(DisconnectCause::ClientDisconnect); }

    void poll(std::vector<LinkEvent>& out) override {
        auto& inbox = state_->inbox;
        for (auto& event : inbox)
            out.push_back(std::move(event));
        inbox.clear();
    }

private:
    struct State {
        State(MemoryNetwork& n, std::shared_ptr<KeepAliveClock> k)
            : network(n), keepAlive(std::move(k)) {}

        void lost(DisconnectCause cause) {
            network.cancel(timer);
            timer = 0;
            if (endpoint) {
                endpoint->close();
                endpoint.reset();
            }
            if (!closedReported) {
                closedReported = true;
                inbox.push_back({LinkEvent::Kind::Closed, {}, cause});
            }
        }

        static void scheduleCheck(const std::shared_ptr<State>& self) {
            std::weak_ptr<State> weak = self;
            self->timer = self->network.schedule(kKeepAliveCheck, [weak] {
                auto me = weak.lock();
                if (!me || !me->endpoint)
                    return;
                switch (me->keepAlive->check(me->lastPing)) {
                case KeepAliveClock::Action::Expire:
                    me->lost(DisconnectCause::BackgroundTimeout);
                    return;
                case KeepAliveClock::Action::Ping:
                    me->endpoint->send(me->pingFrame);
                    break;
                case KeepAliveClock::Action::Nothing:
                    break;
                }
                scheduleCheck(me);
            });
        }

        MemoryNetwork& network;
        LinkQuality toServer;
        LinkQuality toClient;
        std::shared_ptr<MemoryEndpoint> endpoint;
        std::deque<LinkEvent> inbox;
        std::shared_ptr<KeepAliveClock> keepAlive;
        std::string pingFrame;
        SimDuration lastPing{0};
        MemoryNetwork::TimerId timer = 0;
        bool closedReported = false;
    };

    std::shared_ptr<State> state_;
};

} // namespace

std::unique_ptr<Link> makeMemoryLink(MemoryNetwork& network, const LinkQuality& toServer,
                                     const LinkQuality& toClient,
                                     std::shared_ptr<KeepAliveClock> keepAlive) {
    return std::make_unique<MemoryLink>(network, toServer, toClient, std::move(keepAlive));
}

} // namespace net
