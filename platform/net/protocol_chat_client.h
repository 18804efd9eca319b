#pragma once
// The chat client over a protocol session.

#include <memory>

#include "platform/net/chat_client.h"
#include "platform/net/listener_list.h"
#include "platform/net/protocol_session.h"

namespace net {

/// ChatClient implementation shared by both bindings.
class ProtocolChatClient final : public ChatClient, private SessionHandler {
public:
    /// `keepAlive` is the device's clock, shared with its rooms client.
    ProtocolChatClient(std::unique_ptr<Link> link, std::shared_ptr<KeepAliveClock> keepAlive);

    void connect(const ConnectSettings& settings) override;
    void disconnect() override;
    bool isConnected() const override { return session_.state() == ProtocolSession::State::Open; }
    const std::string& userId() const override { return session_.settings().userId; }
    const std::string& lastError() const override { return session_.lastError(); }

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
    /// Sends when connected; refuses with "op: not connected" otherwise.
    bool queue(const protocol::ClientMessage& message);
    void onWelcome() override;
    void onMessage(const protocol::ServerMessage& message) override;
    void onClosed(DisconnectCause cause, ErrorCode code) override;

    ListenerList<ChatListener> listeners_;
    ProtocolSession session_; // declared last, so it closes the link first
};

} // namespace net
