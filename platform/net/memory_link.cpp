// The link over the in-memory network: no threads; deliveries and keep-alive run inside
// MemoryNetwork::advance and are queued until the client's service(). Keep-alive runs on a timer
// at its next deadline, not on every check of the grid: a harness with many devices would
// otherwise spend much of its time asking the clock whether anything is due.

#include <algorithm>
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
        s.opened = s.network.now();
        s.lastPing = s.opened;
        if (s.watch == 0) {
            s.watch = s.keepAlive->watchTimeout([weak] {
                if (auto self = weak.lock())
                    State::timeoutChanged(self);
            });
        }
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

        ~State() {
            if (watch != 0)
                keepAlive->unwatchTimeout(watch);
        }
        State(const State&) = delete;
        State& operator=(const State&) = delete;

        /// The first point of the check grid (every kKeepAliveCheck from the opening) after `t`.
        SimDuration checkAfter(SimDuration t) const {
            if (t < opened)
                return opened;
            return opened + ((t - opened) / kKeepAliveCheck + 1) * kKeepAliveCheck;
        }

        /// The next grid point where something can be due: the next ping, or the first point
        /// past the moment the device would count as away.
        SimDuration nextDue() const {
            SimDuration due = lastPing + KeepAliveClock::kPingInterval;
            if (const auto away = keepAlive->awayAfter(); away < due)
                due = std::min(due, checkAfter(away));
            return std::max(due, checkAfter(network.now()));
        }

        // The link looks at the keep-alive clock only at the grid points where something can be
        // due. Servicing only moves the away moment later, and a shorter time-out reschedules,
        // so what the link does is what a look at every point would do (only the turn it takes
        // among things due at the same moment may differ).
        static void scheduleCheck(const std::shared_ptr<State>& self) {
            auto& s = *self;
            s.network.cancel(s.timer);
            s.due = s.nextDue();
            std::weak_ptr<State> weak = self;
            s.timer = s.network.schedule(s.due - s.network.now(), [weak] { check(weak); });
        }

        /// The time-out changed: only a shorter one can bring the next check forward.
        static void timeoutChanged(const std::shared_ptr<State>& self) {
            if (self->endpoint && self->nextDue() < self->due)
                scheduleCheck(self);
        }

        static void check(const std::weak_ptr<State>& weak) {
            auto me = weak.lock();
            if (!me || !me->endpoint)
                return;
            me->timer = 0;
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
        }

        MemoryNetwork& network;
        LinkQuality toServer;
        LinkQuality toClient;
        std::shared_ptr<MemoryEndpoint> endpoint;
        std::deque<LinkEvent> inbox;
        std::shared_ptr<KeepAliveClock> keepAlive;
        std::string pingFrame;
        SimDuration opened{0};
        SimDuration lastPing{0};
        SimDuration due{0}; ///< of the next check
        MemoryNetwork::TimerId timer = 0;
        int watch = 0;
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
