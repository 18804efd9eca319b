#pragma once
// Presence and private messages, per realm (application version).

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "protocol/messages.h"
#include "server/chat/chat_session.h"
#include "server/core/config.h"
#include "server/core/metrics.h"
#include "server/core/service.h"

namespace server {

/// The chat side of the server.
class ChatService final : public Service {
public:
    ChatService(const Config& config, Metrics& metrics) : config_(config), metrics_(metrics) {}

    /// An accepted chat connection: its user is online.
    std::unique_ptr<ServiceSession> attach(Peer& peer) override;
    void handle(ChatSession& session, const protocol::ClientMessage& message);
    /// The connection is gone; the user goes offline with its last connection.
    void drop(ChatSession& session);

private:
    using UserKey = std::pair<std::string, std::string>; // version, user id

    /// A user with at least one chat connection.
    struct Presence {
        std::vector<ChatSession*> sessions;
        int status = 2; // online until told otherwise
        std::string message;
    };

    void setStatus(ChatSession& session, const protocol::SetStatus& request);
    void addFriends(ChatSession& session, const protocol::AddFriends& request);
    void removeFriends(ChatSession& session, const protocol::RemoveFriends& request);
    void privateMessage(ChatSession& session, const protocol::SendPrivateMessage& request);
    void subscribe(ChatSession& session, const protocol::Subscribe& request);

    /// What friends see: offline for absent and invisible users.
    protocol::StatusUpdate visibleStatus(const UserKey& key) const;
    void notifyWatchers(const UserKey& key);
    void fail(ChatSession& session, protocol::ErrorCode code, std::string message, std::string op);

    const Config& config_;
    Metrics& metrics_;
    std::map<UserKey, Presence> online_;
    std::map<UserKey, std::map<ConnectionId, ChatSession*>> watchers_; // who registered the user
};

} // namespace server
