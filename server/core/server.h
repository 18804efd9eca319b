#pragma once
// The server core: identity check, rooms and lobby, chat and presence, limits. Independent of
// the transport and not thread-safe: a transport calls it from one thread (or one strand) only,
// which makes it the single writer of every room.

#include <memory>
#include <string>
#include <string_view>

#include "server/core/clock.h"
#include "server/core/config.h"
#include "server/core/connection.h"
#include "server/core/metrics.h"
#include "server/identity/token.h"

namespace server {

/// The transport-independent server.
class Server {
public:
    Server(Config config, const Clock& clock, TokenKey key);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// A transport accepted a connection from the peer's IP address (throttles and logs use it).
    ConnectionId open(std::shared_ptr<Connection> connection, std::string peerAddress);
    /// A frame arrived on the connection.
    void receive(ConnectionId id, std::string_view frame);
    /// The transport refused a frame over the size limit (it closes the connection itself).
    void oversizeFrame(ConnectionId id);
    /// The connection is gone (dropped or closed); it leaves its room at once.
    void closed(ConnectionId id);
    /// Time-outs and lobby updates; call often (every few tens of milliseconds).
    void tick();
    /// Tells every connection the server is stopping and closes them.
    void shutdown();

    const Config& config() const;
    Metrics& metrics();
    std::size_t connectionCount() const;
    std::size_t roomCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace server
