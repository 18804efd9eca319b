#pragma once
// Serves a server core on the in-memory network: every accepted pipe becomes a connection,
// and the core's tick runs on the network's virtual clock. Its HTTP side listens at
// net::memoryHttpAddress(address): each message is one HTTP/1.1 request for Server::http, and
// its answer goes back as one message once the core responds (at once, or at the next tick when
// a store answers later from its own thread).

#include <memory>
#include <string>

#include "platform/memnet/memory_network.h"
#include "server/core/server.h"
#include "server/services.h"

namespace server {

/// The network's clock as the core's clock; unix time starts at a fixed date.
class MemoryNetworkClock final : public Clock {
public:
    explicit MemoryNetworkClock(const net::MemoryNetwork& network,
                                int64_t unixStart = 1'800'000'000)
        : network_(network), unixStart_(unixStart) {}
    Time now() const override { return network_.now(); }
    int64_t unixSeconds() const override;

private:
    const net::MemoryNetwork& network_;
    int64_t unixStart_;
};

/// Listens on `address` of the network and ticks the core every `tickInterval`.
class MemoryTransport {
public:
    MemoryTransport(Server& server, net::MemoryNetwork& network, std::string address,
                    std::chrono::milliseconds tickInterval = std::chrono::milliseconds(20));
    ~MemoryTransport();
    MemoryTransport(const MemoryTransport&) = delete;
    MemoryTransport& operator=(const MemoryTransport&) = delete;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

/// A whole server on the in-memory network, for tests and the multi-device harness.
struct MemoryServer {
    /// A longer `tickInterval` spares the harness frames where only keep-alives are due.
    MemoryServer(net::MemoryNetwork& network, std::string address = "marbolt-server",
                 Config config = {}, TokenKey key = randomKey(),
                 const ServiceTable& services = standardServices(),
                 std::chrono::milliseconds tickInterval = std::chrono::milliseconds(20));
    /// A token for user, valid for an hour of the network's clock.
    std::string tokenFor(std::string_view user) const;

    net::MemoryNetwork& network;
    MemoryNetworkClock clock;
    TokenKey key;
    Server server;
    MemoryTransport transport;
};

} // namespace server
