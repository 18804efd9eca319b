#pragma once
// One connection to one service of the server, as the rooms and chat clients both need it: opens
// the link and sends the hello, packs queued messages into frames under the wire limit, hands
// every decoded message to its client inside service(), and tells why the connection ended.

#include <memory>
#include <string>
#include <vector>

#include "platform/net/keep_alive_clock.h"
#include "platform/net/link.h"
#include "platform/net/rooms_client.h"
#include "protocol/messages.h"

namespace net {

/// What a protocol client hears from its session; called only inside ProtocolSession::service().
class SessionHandler {
public:
    virtual ~SessionHandler() = default;
    /// The server accepted the hello.
    virtual void onWelcome() = 0;
    /// Any other message except pongs and the fatal error that precedes a close.
    virtual void onMessage(const protocol::ServerMessage& message) = 0;
    /// The connection ended; the session is closed and its queue empty.
    virtual void onClosed(DisconnectCause cause, ErrorCode code) = 0;
};

/// The shared half of the protocol clients: link, hello, outgoing queue, close causes.
class ProtocolSession {
public:
    enum class State { Closed, Opening, Open };

    /// `keepAlive` is the device's clock, shared with its other session.
    ProtocolSession(protocol::Service service, std::unique_ptr<Link> link,
                    std::shared_ptr<KeepAliveClock> keepAlive, SessionHandler& handler);
    ~ProtocolSession();
    ProtocolSession(const ProtocolSession&) = delete;
    ProtocolSession& operator=(const ProtocolSession&) = delete;

    State state() const { return state_; }
    const ConnectSettings& settings() const { return settings_; }

    /// Opens the link and sends the hello; ignored unless closed.
    void open(const ConnectSettings& settings);
    /// Sends what is queued, then closes; onClosed(ClientDisconnect) follows in service().
    void close();

    /// Queues a message for the next flush. A message that can never fit one frame is refused
    /// here (false, with the reason in lastError()) so that it never costs the connection.
    bool send(const protocol::ClientMessage& message);
    /// Records why an operation was refused on this side; always returns false.
    bool refuse(std::string reason);
    /// Why the last refused operation returned false.
    const std::string& lastError() const { return lastError_; }

    /// Hands the queue to the link, in as many frames as the limit needs.
    void flush();
    /// Marks the device serviced, flushes, dispatches what arrived, then flushes the answers.
    void service();

    KeepAliveClock& keepAlive() { return *keepAlive_; }
    const KeepAliveClock& keepAlive() const { return *keepAlive_; }

private:
    void dispatch(std::string_view line);
    void finish(DisconnectCause linkCause);

    protocol::Service service_;
    std::unique_ptr<Link> link_;
    std::shared_ptr<KeepAliveClock> keepAlive_;
    SessionHandler& handler_;
    ConnectSettings settings_;
    State state_ = State::Closed;
    std::vector<std::string> outgoing_;
    protocol::ErrorCode refusal_ = protocol::ErrorCode::None;
    std::string lastError_;
};

/// The cause reported to listeners, from the server's last fatal error and the link's view.
DisconnectCause causeOf(protocol::ErrorCode refusal, DisconnectCause linkCause);

/// Frames of at most `limit` bytes holding `messages` in order, joined by '\n'. Each message
/// must fit the limit on its own.
std::vector<std::string> packFrames(const std::vector<std::string>& messages, std::size_t limit);

} // namespace net
