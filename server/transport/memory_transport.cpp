#include "server/transport/memory_transport.h"

namespace server {

int64_t MemoryNetworkClock::unixSeconds() const {
    return unixStart_ + std::chrono::duration_cast<std::chrono::seconds>(network_.now()).count();
}

struct MemoryTransport::Impl : std::enable_shared_from_this<Impl> {
    Impl(Server& s, net::MemoryNetwork& n, std::string a)
        : server(s), network(n), address(std::move(a)) {}

    /// The core's handle on one pipe.
    class Link final : public Connection {
    public:
        Link(std::shared_ptr<net::MemoryEndpoint> endpoint, Metrics& metrics)
            : endpoint_(std::move(endpoint)), metrics_(metrics) {}
        void send(protocol::FrameKind kind, SharedFrame frame) override {
            metrics_.bytesOut.fetch_add(frame->size(), std::memory_order_relaxed);
            endpoint_->send(protocol::toMemoryFrame(kind, *frame));
        }
        void close() override { endpoint_->close(); }

    private:
        std::shared_ptr<net::MemoryEndpoint> endpoint_;
        Metrics& metrics_;
    };

    void accept(std::shared_ptr<net::MemoryEndpoint> endpoint) {
        const auto id = server.open(std::make_shared<Link>(endpoint, server.metrics()),
                                    endpoint->clientAddress());
        std::weak_ptr<Impl> weak = shared_from_this();
        endpoint->setHandlers(
            [weak, id](std::string frame) {
                if (auto self = weak.lock()) {
                    const auto [kind, bytes] = protocol::fromMemoryFrame(frame);
                    self->server.receive(id, kind, bytes);
                }
            },
            [weak, id] {
                if (auto self = weak.lock())
                    self->server.closed(id);
            });
    }

    void scheduleTick() {
        std::weak_ptr<Impl> weak = shared_from_this();
        timer = network.schedule(tickInterval, [weak] {
            if (auto self = weak.lock()) {
                self->server.tick();
                self->scheduleTick();
            }
        });
    }

    Server& server;
    net::MemoryNetwork& network;
    std::string address;
    std::chrono::milliseconds tickInterval{20};
    net::MemoryNetwork::TimerId timer = 0;
};

MemoryTransport::MemoryTransport(Server& server, net::MemoryNetwork& network, std::string address,
                                 std::chrono::milliseconds tickInterval)
    : impl_(std::make_shared<Impl>(server, network, std::move(address))) {
    impl_->tickInterval = tickInterval;
    std::weak_ptr<Impl> weak = impl_;
    network.listen(impl_->address, [weak](std::shared_ptr<net::MemoryEndpoint> endpoint) {
        if (auto self = weak.lock())
            self->accept(std::move(endpoint));
    });
    impl_->scheduleTick();
}

MemoryTransport::~MemoryTransport() {
    impl_->network.unlisten(impl_->address);
    impl_->network.cancel(impl_->timer);
}

MemoryServer::MemoryServer(net::MemoryNetwork& n, std::string address, Config config, TokenKey k,
                           const ServiceTable& services)
    : network(n), clock(n), key(k), server(std::move(config), clock, key, services),
      transport(server, n, std::move(address)) {}

std::string MemoryServer::tokenFor(std::string_view user) const {
    return signToken(key, user, kMultiplayerPurpose, clock.unixSeconds() + 3600);
}

} // namespace server
