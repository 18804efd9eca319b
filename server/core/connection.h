#pragma once
// What the server core needs from a transport's connection.

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/frame.h"

namespace server {

/// Identifies a connection inside the core.
using ConnectionId = uint64_t;

/// A frame built once and shared by every connection it goes to.
using SharedFrame = std::shared_ptr<const std::string>;

/// The transport's side of one connection. Called from the core's lane the connection is on, one
/// lane at a time (a move between lanes is posted, so calls never overlap).
class Connection {
public:
    virtual ~Connection() = default;
    /// Queues a frame; the transport may batch queued text frames (joined by '\n'), never
    /// binary ones.
    virtual void send(protocol::FrameKind kind, SharedFrame frame) = 0;
    /// Closes after what was queued has been sent; the core forgets the connection itself.
    virtual void close() = 0;
    /// The core accepted the connection's hello: it is a player now, no longer a bare socket.
    virtual void ready() {}
};

} // namespace server
