#pragma once
// One room: its members by actor number, options and properties.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "protocol/messages.h"
#include "protocol/property_bytes.h"

namespace server {

class RoomSession;
struct Realm;

/// A member of a room.
struct RoomMember {
    int actor = 0;
    RoomSession* session = nullptr;
};

/// A room of one realm (application version).
struct Room {
    Realm* realm = nullptr;
    std::string name;
    uint64_t createdSeq = 0; ///< creation order: random join prefers the oldest
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    protocol::Properties props;
    std::set<std::string> lobbyKeys;
    std::vector<RoomMember> members; ///< ascending actor numbers
    int nextActor = 1;
    int master = 0;
    /// Lobby members may have this room in their lists (it went out in a list or changes).
    bool announced = false;
    /// The room's encoded list entry while it is current; empty once something shown changed.
    std::string listEntry;

    bool full() const { return static_cast<int>(members.size()) >= maxPlayers; }
    bool joinable() const { return open && visible && !full(); }
    std::size_t lobbyPropertyBytes() const {
        return protocol::lobbyPropertyBytes(props, lobbyKeys);
    }
};

} // namespace server
