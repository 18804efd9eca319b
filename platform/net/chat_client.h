#pragma once
// The chat/presence client: public channels, own status, friends' status updates and private
// messages. Like the rooms client it has a WebSocket and an in-memory binding, and delivers every
// callback only inside service().

#include <string>
#include <vector>

#include "platform/net/rooms_client.h"

namespace net {

/// Presence status codes.
namespace ChatUserStatus {
inline constexpr int Offline = 0;
inline constexpr int Invisible = 1; ///< seen by friends as Offline
inline constexpr int Online = 2;
inline constexpr int Away = 3;
inline constexpr int DND = 4;
inline constexpr int LFG = 5;
inline constexpr int Playing = 6;
} // namespace ChatUserStatus

/// Receives the chat client's callbacks; every method has an empty default.
class ChatListener {
public:
    virtual ~ChatListener() = default;
    virtual void onConnected() {}
    virtual void onDisconnected(DisconnectCause /*cause*/, ErrorCode /*code*/) {}
    virtual void onSubscribed(const std::vector<std::string>& /*channels*/) {}
    /// A registered friend's status: at once on registration, then on every change.
    virtual void onStatusUpdate(const std::string& /*user*/, int /*status*/,
                                const std::string& /*message*/) {}
    /// channel names the conversation; the sender is stamped by the server. The sender's own
    /// connections receive a copy of what it sends.
    virtual void onPrivateMessage(const std::string& /*sender*/, const std::string& /*channel*/,
                                  const std::string& /*message*/) {}
};

/// The chat client. Operations return false when not connected or over a wire limit (nothing is
/// queued then; lastError() says why).
class ChatClient {
public:
    virtual ~ChatClient() = default;

    /// Same identity as the rooms client: user id, token, application version.
    virtual void connect(const ConnectSettings& settings) = 0;
    virtual void disconnect() = 0;
    virtual bool isConnected() const = 0;
    virtual const std::string& userId() const = 0;
    /// Why the last operation that returned false was refused.
    virtual const std::string& lastError() const = 0;

    virtual bool subscribe(const std::vector<std::string>& channels) = 0;
    /// status is one of ChatUserStatus; message is shown to friends beside it.
    virtual bool setOnlineStatus(int status, const std::string& message = {}) = 0;
    virtual bool addFriends(const std::vector<std::string>& users) = 0;
    virtual bool removeFriends(const std::vector<std::string>& users) = 0;
    /// Delivered to the user's connections if online; otherwise dropped without a word.
    virtual bool sendPrivateMessage(const std::string& user, const std::string& message) = 0;

    virtual void setBackgroundTimeout(double seconds) = 0;
    /// Sends queued operations and delivers every callback that arrived since the last call.
    virtual void service() = 0;

    virtual void addListener(ChatListener& listener) = 0;
    virtual void removeListener(ChatListener& listener) = 0;
};

} // namespace net
