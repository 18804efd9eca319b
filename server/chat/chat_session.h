#pragma once
// What the chat service keeps of one connection.

#include <set>
#include <string>

#include "server/core/peer.h"
#include "server/core/service.h"

namespace server {

class ChatService;

/// One chat connection: the friends it watches and the channels it joined.
class ChatSession final : public ServiceSession {
public:
    ChatSession(ChatService& service, Peer& peer) : peer(peer), service_(service) {}

    void receive(const protocol::ClientMessage& message, Time now) override;
    void closed() override;

    Peer& peer;
    std::set<std::string> friends;
    std::set<std::string> channels;

private:
    ChatService& service_;
};

} // namespace server
