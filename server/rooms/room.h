#pragma once
// One room as its lane keeps it: members by actor number, options and properties.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protocol/messages.h"

namespace server {

class RoomSession;

/// A member of a room.
struct RoomMember {
    int actor = 0;
    RoomSession* session = nullptr;
};

/// A room of one realm (application version), on the lane it was placed on. Only that lane
/// touches it; lane 0 keeps a listing of it for the lobby, names and random join.
struct Room {
    std::string version; ///< its realm
    std::string name;
    uint64_t createdSeq = 0; ///< unique over the server: how lane 0 names it
    int lane = 0;
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    protocol::Properties props;
    std::set<std::string> lobbyKeys;
    std::vector<RoomMember> members; ///< ascending actor numbers
    int nextActor = 1;
    int master = 0;
};

} // namespace server
