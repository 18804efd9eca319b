#include "platform/net/protocol_chat_client.h"

#include <algorithm>

namespace net {
namespace {

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

ProtocolChatClient::ProtocolChatClient(std::unique_ptr<Link> link) : link_(std::move(link)) {}

ProtocolChatClient::~ProtocolChatClient() {
    if (state_ != State::Disconnected)
        link_->close();
}

void ProtocolChatClient::connect(const ConnectSettings& settings) {
    if (state_ != State::Disconnected)
        return;
    settings_ = settings;
    state_ = State::Connecting;
    refusal_ = protocol::ErrorCode::None;
    outgoing_.clear();
    openLink(*link_, settings, protocol::Service::Chat, backgroundTimeout_);
}

void ProtocolChatClient::disconnect() {
    if (state_ == State::Disconnected)
        return;
    flush();
    link_->close();
}

bool ProtocolChatClient::queue(const protocol::ClientMessage& message) {
    if (state_ != State::Connected)
        return false;
    outgoing_.push_back(protocol::encode(message));
    return true;
}

bool ProtocolChatClient::subscribe(const std::vector<std::string>& channels) {
    return queue(protocol::Subscribe{channels});
}

bool ProtocolChatClient::setOnlineStatus(int status, const std::string& message) {
    if (status < 0 || status > 6)
        return false;
    return queue(protocol::SetStatus{status, message});
}

bool ProtocolChatClient::addFriends(const std::vector<std::string>& users) {
    return queue(protocol::AddFriends{users});
}

bool ProtocolChatClient::removeFriends(const std::vector<std::string>& users) {
    return queue(protocol::RemoveFriends{users});
}

bool ProtocolChatClient::sendPrivateMessage(const std::string& user, const std::string& message) {
    return queue(protocol::SendPrivateMessage{user, message});
}

void ProtocolChatClient::setBackgroundTimeout(double seconds) {
    backgroundTimeout_ = std::max(0.0, seconds);
    link_->setBackgroundTimeout(backgroundTimeout_);
}

void ProtocolChatClient::flush() {
    if (outgoing_.empty())
        return;
    std::string frame;
    for (const auto& message : outgoing_) {
        if (!frame.empty())
            frame.push_back('\n');
        frame += message;
    }
    outgoing_.clear();
    link_->send(std::move(frame));
}

void ProtocolChatClient::service() {
    link_->serviced();
    flush();
    std::vector<LinkEvent> events;
    link_->poll(events);
    for (auto& event : events) {
        if (state_ == State::Disconnected)
            break;
        if (event.kind == LinkEvent::Kind::Closed) {
            closed(event.cause);
            break;
        }
        protocol::forEachLine(event.frame, [&](std::string_view line) {
            if (state_ == State::Disconnected)
                return;
            auto decoded = protocol::decodeServerMessage(line);
            if (auto* message = std::get_if<protocol::ServerMessage>(&decoded))
                handle(*message);
        });
    }
    flush();
}

void ProtocolChatClient::closed(DisconnectCause cause) {
    const bool wasUp = state_ == State::Connected;
    state_ = State::Disconnected;
    outgoing_.clear();
    auto finalCause = causeOf(refusal_, cause);
    if (!wasUp && finalCause == DisconnectCause::ConnectionLost)
        finalCause = DisconnectCause::ConnectFailed;
    const auto code = refusal_;
    listeners_.each([&](ChatListener& l) { l.onDisconnected(finalCause, code); });
}

void ProtocolChatClient::handle(const protocol::ServerMessage& message) {
    std::visit(Overloaded{
                   [&](const protocol::Welcome&) {
                       if (state_ != State::Connecting)
                           return;
                       state_ = State::Connected;
                       listeners_.each([](ChatListener& l) { l.onConnected(); });
                   },
                   [&](const protocol::Error& e) {
                       if (e.fatal)
                           refusal_ = e.code;
                   },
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
                   [&](const auto&) {},
               },
               message);
}

} // namespace net
