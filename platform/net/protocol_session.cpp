/*
 * Runs one connection over a link: open() sends the Hello, a Welcome moves Opening to Open, and
 * the link's Closed event ends it in finish(). Outgoing messages wait in outgoing_ until flush()
 * packs them into frames; incoming ones are read, and the handler called, inside service(), so it
 * must run regularly. close() only asks the link to close: the state stays as it is until
 * service() reads the Closed event.
 */
#include "platform/net/protocol_session.h"

#include "protocol/limits.h"

namespace net {

// A disconnect of our own or a background timeout outranks the server's refusal, and a refusal
// outranks the link's other causes: ConnectionLost after IdleTimeout becomes ServerTimeout.
DisconnectCause causeOf(protocol::ErrorCode refusal, DisconnectCause linkCause) {
    using protocol::ErrorCode;
    if (linkCause == DisconnectCause::ClientDisconnect ||
        linkCause == DisconnectCause::BackgroundTimeout)
        return linkCause;
    switch (refusal) {
    case ErrorCode::None:
        return linkCause;
    case ErrorCode::IdleTimeout:
    case ErrorCode::HandshakeTimeout:
        return DisconnectCause::ServerTimeout;
    case ErrorCode::ServerShutdown:
        return DisconnectCause::ServerShutdown;
    default:
        return DisconnectCause::Refused;
    }
}

// The joining newline counts toward the limit: with a limit of 10, messages of 4, 5 and 3 bytes
// give one frame of 4 + 1 + 5 = 10 and one of 3. A message over the limit would get a frame of its
// own, uncut; send() refuses those beforehand.
std::vector<std::string> packFrames(const std::vector<std::string>& messages, std::size_t limit) {
    std::vector<std::string> frames;
    std::string frame;
    for (const auto& message : messages) {
        if (!frame.empty() && frame.size() + 1 + message.size() > limit) {
            frames.push_back(std::move(frame));
            frame.clear();
        }
        if (!frame.empty())
            frame.push_back('\n');
        frame += message;
    }
    if (!frame.empty())
        frames.push_back(std::move(frame));
    return frames;
}

ProtocolSession::ProtocolSession(protocol::Service service, std::unique_ptr<Link> link,
                                 std::shared_ptr<KeepAliveClock> keepAlive, SessionHandler& handler)
    : service_(service), link_(std::move(link)), keepAlive_(std::move(keepAlive)),
      handler_(handler) {}

// Closes the link directly, not through close(): queued messages go unsent and no onClosed
// follows, as the handler may own this session and be half destroyed.
ProtocolSession::~ProtocolSession() {
    if (state_ != State::Closed)
        link_->close();
}

void ProtocolSession::open(const ConnectSettings& settings) {
    if (state_ != State::Closed)
        return;
    settings_ = settings;
    state_ = State::Opening;
    refusal_ = protocol::ErrorCode::None;
    outgoing_.clear();
    // Connecting is the device at work: a long stay in the background before it does not count.
    keepAlive_->serviced();
    link_->open(settings.address, protocol::encode(protocol::ClientMessage{protocol::Ping{}}));
    link_->send(protocol::encode(protocol::ClientMessage{
        protocol::Hello{service_, settings.userId, settings.token, settings.appVersion}}));
}

void ProtocolSession::close() {
    if (state_ == State::Closed)
        return;
    flush();
    link_->close();
}

// True means queued, not delivered: what is still queued when the session finishes is dropped.
bool ProtocolSession::send(const protocol::ClientMessage& message) {
    auto text = protocol::encode(message);
    if (text.size() > protocol::kMaxFrameBytes)
        return refuse(std::string(protocol::opName(message)) + ": message of " +
                      std::to_string(text.size()) + " bytes is over the frame limit of " +
                      std::to_string(protocol::kMaxFrameBytes) + " bytes");
    outgoing_.push_back(std::move(text));
    return true;
}

bool ProtocolSession::refuse(std::string reason) {
    lastError_ = std::move(reason);
    return false;
}

void ProtocolSession::flush() {
    if (outgoing_.empty())
        return;
    if (state_ == State::Closed) {
        outgoing_.clear();
        return;
    }
    for (auto& frame : packFrames(outgoing_, protocol::kMaxFrameBytes))
        link_->send(std::move(frame));
    outgoing_.clear();
}

void ProtocolSession::service() {
    keepAlive_->serviced();
    flush();
    std::vector<LinkEvent> events;
    link_->poll(events);
    for (auto& event : events) {
        if (state_ == State::Closed)
            break;
        if (event.kind == LinkEvent::Kind::Closed) {
            // onClosed may open the session again, so the rest of this batch, which belongs to the
            // old connection, must not be read.
            finish(event.cause);
            break;
        }
        protocol::forEachLine(event.frame, [&](std::string_view line) {
            if (state_ != State::Closed)
                dispatch(line);
        });
    }
    flush(); // answers queued by callbacks go out this frame
}

void ProtocolSession::dispatch(std::string_view line) {
    auto decoded = protocol::decodeServerMessage(line);
    const auto* message = std::get_if<protocol::ServerMessage>(&decoded);
    if (!message)
        return;
    if (std::holds_alternative<protocol::Pong>(*message))
        return;
    if (const auto* error = std::get_if<protocol::Error>(message); error && error->fatal) {
        refusal_ = error->code; // the close that follows reports it
        return;
    }
    if (std::holds_alternative<protocol::Welcome>(*message)) {
        if (state_ != State::Opening)
            return;
        state_ = State::Open;
        handler_.onWelcome();
        return;
    }
    handler_.onMessage(*message);
}

// A connection lost before the Welcome is reported as ConnectFailed. The state is Closed and the
// queue empty before onClosed runs, so the handler may call open() from it.
void ProtocolSession::finish(DisconnectCause linkCause) {
    const bool wasOpen = state_ == State::Open;
    state_ = State::Closed;
    outgoing_.clear();
    auto cause = causeOf(refusal_, linkCause);
    if (!wasOpen && cause == DisconnectCause::ConnectionLost)
        cause = DisconnectCause::ConnectFailed;
    handler_.onClosed(cause, refusal_);
}

} // namespace net
