#pragma once
// What the rooms service keeps of one connection.

#include "server/core/peer.h"
#include "server/core/service.h"

namespace server {

class RoomService;
struct Room;

/// One rooms connection: its room and actor number (on the room's lane), or its place in the
/// lobby (on lane 0). A session in a room is handled on the room's lane only.
class RoomSession final : public ServiceSession {
public:
    RoomSession(RoomService& service, Peer& peer) : peer(peer), service_(service) {}

    void receive(const protocol::ClientMessage& message, Time now) override;
    void closed() override;

    Peer& peer;
    Room* room = nullptr;
    int actor = 0;
    bool inLobby = false;

private:
    RoomService& service_;
};

} // namespace server
