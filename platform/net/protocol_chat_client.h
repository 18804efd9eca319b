#pragma once
// The chat client over any Link.

#include <memory>

#include "platform/net/chat_client.h"
#include "platform/net/link.h"
#include "platform/net/listener_list.h"
#include "protocol/messages.h"

namespace net {

/// ChatClient implementation shared by both bindings.
class ProtocolChatClient final : public ChatClient {
public:
    explicit ProtocolChatClient(std::unique_ptr<Link> link);
    ~ProtocolChatClient() override;

    void connect(const ConnectSettings& settings) override;
    void disconnect() override;
    bool isConnected() const override { return state_ == State::Connected; }
    const std::string& userId() const override { return settings_.userId; }

    bool subscribe(const std::vector<std::string>& channels) override;
    bool setOnlineStatus(int status, const std::string& message) override;
    bool addFriends(const std::vector<std::string>& users) override;
    bool removeFriends(const std::vector<std::string>& users) override;
    bool sendPrivateMessage(const std::string& user, const std::string& message) override;

    void setBackgroundTimeout(double seconds) override;
    void service() override;

    void addListener(ChatListener& listener) override { listeners_.add(listener); }
    void removeListener(ChatListener& listener) override { listeners_.remove(listener); }

private:
    enum class State { Disconnected, Connecting, Connected };

    bool queue(const protocol::ClientMessage& message);
    void flush();
    void handle(const protocol::ServerMessage& message);
    void closed(DisconnectCause cause);

    std::unique_ptr<Link> link_;
    ConnectSettings settings_;
    State state_ = State::Disconnected;
    double backgroundTimeout_ = 60;
    std::vector<std::string> outgoing_;
    protocol::ErrorCode refusal_ = protocol::ErrorCode::None;
    ListenerList<ChatListener> listeners_;
};

} // namespace net
