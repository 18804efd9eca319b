#pragma once
// The core's record of one connection.

#include <memory>
#include <set>
#include <string>

#include "protocol/messages.h"
#include "server/core/clock.h"
#include "server/core/connection.h"
#include "server/core/metrics.h"
#include "server/core/rate_limiter.h"

namespace server {

struct Room;

/// One connection as the core sees it.
struct Session {
    enum class Stage { Handshake, Ready };

    ConnectionId id = 0;
    std::shared_ptr<Connection> link;
    Metrics* metrics = nullptr;
    Stage stage = Stage::Handshake;
    protocol::Service service = protocol::Service::Rooms;
    std::string user;    ///< from the token, once accepted
    std::string version; ///< clients meet only others of the same version
    std::string address; ///< the peer's IP address, as the transport saw it
    Time openedAt{0};
    Time lastSeen{0};
    RateLimiter rate;
    int protocolErrors = 0;

    // rooms
    Room* room = nullptr;
    int actor = 0;
    bool inLobby = false;

    // chat
    std::set<std::string> friends;
    std::set<std::string> channels;

    void send(const SharedFrame& frame) {
        metrics->messagesOut.fetch_add(1, std::memory_order_relaxed);
        link->send(frame);
    }
    void send(const protocol::ServerMessage& message) {
        send(std::make_shared<const std::string>(protocol::encode(message)));
    }
};

/// A frame built once from a message.
inline SharedFrame frameOf(const protocol::ServerMessage& message) {
    return std::make_shared<const std::string>(protocol::encode(message));
}

} // namespace server
