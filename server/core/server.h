#pragma once
// The server core: identity check, limits, and the services of its table (rooms, chat, ...).
// Independent of the transport. Its work runs on lanes: lane 0 holds the connections' registry,
// hellos, the lobby and chat; lanes 1..roomLanes hold the rooms, each room on one lane, which is
// its single writer. A connection's work runs on one lane at a time (lane 0 until it enters a
// room), in the order its frames came; what crosses lanes is posted.
//
// Without a lane waker every lane runs on the caller's thread, at once (tests, one I/O thread).
// With one, the transport runs each lane serially (a strand each), and receive, closed and
// oversizeFrame may be called from any thread.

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
    /// milliseconds), on lane 0.
    void tick();
    /// Queues work for the core's thread; thread-safe. Services' answers from their own threads
    /// come back this way.
    void post(std::function<void()> work);
    /// Runs what was posted, on lane 0; returns how many ran.
    std::size_t runPosted();
    /// Called (from any thread) after each post, so the transport can schedule runPosted at
    /// once; empty to stop.
    void setWaker(std::function<void()> wake);
    /// Lanes: 0 and the room lanes.
    int lanes() const;
    /// Called (from any thread) when a lane has work, so the transport schedules runLane(lane)
    /// on that lane's strand. Set before the first connection; empty runs lanes inline.
    void setLaneWaker(std::function<void(int lane)> wake);
    /// Runs what waits on the lane; call only serially per lane. Returns how many ran.
    std::size_t runLane(int lane);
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
