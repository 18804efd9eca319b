/*
 * Turns chat calls into protocol messages and the session's incoming messages into listener calls.
 * Requests pass their own limit checks, then queue(), which refuses them until the server's
 * Welcome has opened the session; true means queued for sending, not delivered. Listeners are
 * called from within service(), so nothing arrives unless it is called regularly.
 */
#include "platform/net/protocol_chat_client.h"

#include "protocol/limits.h"

namespace net {
namespace {

// Merges several lambdas into one callable for std::visit, which picks the overload by the
// message's type; the guide on the next line deduces the lambda types.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

ProtocolChatClient::ProtocolChatClient(std::unique_ptr<Link> link,
                                       std::shared_ptr<KeepAliveClock> keepAlive)
    : session_(protocol::Service::Chat, std::move(link), std::move(keepAlive), *this) {}

void ProtocolChatClient::connect(const ConnectSettings& settings) {
    session_.open(settings);
}

// Messages already queued are sent before the link closes; onDisconnected comes from a later
// service().
void ProtocolChatClient::disconnect() {
    session_.close();
}

bool ProtocolChatClient::queue(const protocol::ClientMessage& message) {
    if (!isConnected())
        return session_.refuse(std::string(protocol::opName(message)) + ": not connected");
    return session_.send(message);
}

bool ProtocolChatClient::subscribe(const std::vector<std::string>& channels) {
    return queue(protocol::Subscribe{channels});
}

bool ProtocolChatClient::setOnlineStatus(int status, const std::string& message) {
    // Statuses 0 to 6 pass; 7 leaves "set_status: no status 7" in lastError(). The checks come
    // before queue(), so a bad argument is named even while disconnected.
    if (status < 0 || status > 6)
        return session_.refuse("set_status: no status " + std::to_string(status));
    if (message.size() > protocol::kMaxStatusMessageBytes)
        return session_.refuse("set_status: status message over " +
                               std::to_string(protocol::kMaxStatusMessageBytes) + " bytes");
    return queue(protocol::SetStatus{status, message});
}

bool ProtocolChatClient::addFriends(const std::vector<std::string>& users) {
    return queue(protocol::AddFriends{users});
}

bool ProtocolChatClient::removeFriends(const std::vector<std::string>& users) {
    return queue(protocol::RemoveFriends{users});
}

bool ProtocolChatClient::sendPrivateMessage(const std::string& user, const std::string& message) {
    // Counts bytes, not characters; a message of exactly the limit passes.
    if (message.size() > protocol::kMaxPrivateMessageBytes)
        return session_.refuse("private_message: message over " +
                               std::to_string(protocol::kMaxPrivateMessageBytes) + " bytes");
    return queue(protocol::SendPrivateMessage{user, message});
}

void ProtocolChatClient::setBackgroundTimeout(double seconds) {
    session_.keepAlive().setBackgroundTimeout(seconds);
}

void ProtocolChatClient::service() {
    session_.service();
}

void ProtocolChatClient::onWelcome() {
    listeners_.each([](ChatListener& l) { l.onConnected(); });
}

// Also follows a connect that failed, so onDisconnected can come without an onConnected before it.
void ProtocolChatClient::onClosed(DisconnectCause cause, ErrorCode code) {
    listeners_.each([&](ChatListener& l) { l.onDisconnected(cause, code); });
}

void ProtocolChatClient::onMessage(const protocol::ServerMessage& message) {
    // The typed lambdas win over the generic one at the end, so a message type added without its
    // own lambda still compiles and is dropped silently.
    std::visit(Overloaded{
                   [&](const protocol::Subscribed& s) {
                       listeners_.each([&](ChatListener& l) { l.onSubscribed(s.channels); });
                   },
                   [&](const protocol::StatusUpdate& s) {
                       listeners_.each(
                           [&](ChatListener& l) { l.onStatusUpdate(s.user, s.status, s.message); });
                   },
                   [&](const protocol::PrivateMessage& m) {
                       listeners_.each([&](ChatListener& l) {
                           l.onPrivateMessage(m.sender, m.channel, m.message);
                       });
                   },
                   [&](const auto&) {}, // rooms messages never come on a chat connection
               },
               message);
}

} // namespace net
