#pragma once
// One connection as a service sees it: who is on it, and a way to answer.

#include <functional>
#include <memory>
#include <string>

#include "protocol/messages.h"
#include "server/core/connection.h"
#include "server/core/metrics.h"

namespace server {

/// A frame built once from a message.
inline SharedFrame frameOf(const protocol::ServerMessage& message) {
    return std::make_shared<const std::string>(protocol::encode(message));
}

/// An accepted connection. Owned by the core; a service keeps it for as long as its session.
class Peer {
public:
    Peer(ConnectionId id, std::shared_ptr<Connection> link, std::string address, Metrics& metrics)
        : id_(id), link_(std::move(link)), address_(std::move(address)), metrics_(metrics) {}

    ConnectionId id() const { return id_; }
    /// The peer's IP address as the transport saw it (throttles and logs use it).
    const std::string& address() const { return address_; }
    /// From the token, once the hello is accepted.
    const std::string& user() const { return user_; }
    /// The client's application version: clients meet only others of the same version.
    const std::string& version() const { return version_; }

    void send(const SharedFrame& frame) { send(protocol::FrameKind::Text, frame); }
    void send(const protocol::ServerMessage& message) { send(frameOf(message)); }
    void sendBinary(const SharedFrame& frame) { send(protocol::FrameKind::Binary, frame); }

    /// The core names the peer when its hello is accepted.
    void identify(std::string user, std::string version) {
        user_ = std::move(user);
        version_ = std::move(version);
    }
    /// The transport's connection, for the core to close.
    const std::shared_ptr<Connection>& link() const { return link_; }

    /// Where the core runs a connection's work: `lane` and how to move it there.
    using Mover = std::function<void(int lane, std::function<void()> arrive)>;
    /// The core says how this peer moves between lanes.
    void setMover(Mover mover) { mover_ = std::move(mover); }
    /// Hands the connection to another lane of the core (server.h): what it sends from now on is
    /// read there, after `arrive` ran there. Call only while handling the connection's own work.
    void moveTo(int lane, std::function<void()> arrive) { mover_(lane, std::move(arrive)); }

private:
    void send(protocol::FrameKind kind, const SharedFrame& frame) {
        metrics_.messagesOut.fetch_add(1, std::memory_order_relaxed);
        link_->send(kind, frame);
    }

    ConnectionId id_;
    std::shared_ptr<Connection> link_;
    std::string address_;
    Metrics& metrics_;
    std::string user_;
    std::string version_;
    Mover mover_;
};

} // namespace server
