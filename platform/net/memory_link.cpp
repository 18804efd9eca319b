// The link over the in-memory network: no threads; deliveries and keep-alive run inside
// MemoryNetwork::advance and are queued until the client's service().

#include <deque>

#include "platform/net/link.h"
#include "platform/net/memory_network.h"

namespace net {
namespace {

class MemoryLink final : public Link {
public:
    MemoryLink(MemoryNetwork& network, LinkQuality toServer, LinkQuality toClient)
        : state_(std::make_shared<State>(network)) {
        state_->toServer = toServer;
        state_->toClient = toClient;
    }

    ~MemoryLink() override {
        if (state_->endpoint)
            state_->endpoint->close();
        state_->network.cancel(state_->timer);
        state_->endpoint.reset();
    }

    void open(const std::string& address, const KeepAlive& keepAlive) override {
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
        s.keepAlive = keepAlive;
        s.clock.start(s.network.now(), keepAlive.pingInterval, keepAlive.backgroundTimeoutSeconds);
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

    void serviced() override { state_->clock.serviced(state_->network.now()); }
    void setBackgroundTimeout(double seconds) override { state_->clock.setTimeout(seconds); }

private:
    struct State {
        explicit State(MemoryNetwork& n) : network(n) {}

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
                switch (me->clock.check(me->network.now())) {
                case KeepAliveClock::Action::Expire:
                    me->lost(DisconnectCause::BackgroundTimeout);
                    return;
                case KeepAliveClock::Action::Ping:
                    me->endpoint->send(me->keepAlive.pingFrame);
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
        KeepAlive keepAlive;
        KeepAliveClock clock;
        MemoryNetwork::TimerId timer = 0;
        bool closedReported = false;
    };

    std::shared_ptr<State> state_;
};

} // namespace

std::unique_ptr<Link> makeMemoryLink(MemoryNetwork& network, const LinkQuality& toServer,
                                     const LinkQuality& toClient) {
    return std::make_unique<MemoryLink>(network, toServer, toClient);
}

} // namespace net
