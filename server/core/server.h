#pragma once
// The server core: identity check, limits, and the services of its table (rooms, chat, ...).
// Independent of the transport and not thread-safe: a transport calls it from one thread (or
// one strand) only, which makes it the single writer of every room.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol/frame.h"
#include "server/core/clock.h"
#include "server/core/config.h"
#include "server/core/connection.h"
#include "server/core/http.h"
#include "server/core/metrics.h"
#include "server/core/service.h"
#include "server/identity/token.h"

namespace server {

/// The transport-independent server.
class Server {
public:
    /// A server of the standard services (server/services.h).
    Server(Config config, const Clock& clock, TokenKey key);
    /// A server of the given services.
    Server(Config config, const Clock& clock, TokenKey key, const ServiceTable& services);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// A transport accepted a connection from the peer's IP address (throttles and logs use it).
    ConnectionId open(std::shared_ptr<Connection> connection, std::string peerAddress);
    /// A frame arrived on the connection.
    void receive(ConnectionId id, protocol::FrameKind kind, std::string_view frame);
    void receive(ConnectionId id, std::string_view frame) {
        receive(id, protocol::FrameKind::Text, frame);
    }
    /// The transport refused a frame over the size limit (it closes the connection itself).
    void oversizeFrame(ConnectionId id);
    /// The connection is gone (dropped or closed); it leaves its room at once.
    void closed(ConnectionId id);
    /// An HTTP request, routed by path; unknown paths get 404. respond may run later.
    void http(const HttpRequest& request, HttpResponder respond);
    /// Time-outs and lobby updates, and whatever was posted; call often (every few tens of
    /// milliseconds).
    void tick();
    /// Queues work for the core's thread; thread-safe. Services' answers from their own threads
    /// come back this way.
    void post(std::function<void()> work);
    /// Runs what was posted, on the core's thread; returns how many ran.
    std::size_t runPosted();
    /// Called (from any thread) after each post, so the transport can schedule runPosted at
    /// once; empty to stop.
    void setWaker(std::function<void()> wake);
    /// The sessions whose multiplayer tokens are refused.
    SessionRevocations& revocations();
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
