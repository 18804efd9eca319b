#pragma once
// A room as lane 0 sees it: what the lobby shows, names resolve to and random join matches.

#include <cstdint>
#include <set>
#include <string>

#include "protocol/messages.h"
#include "protocol/property_bytes.h"

namespace server {

struct Realm;

/// Lane 0's entry of a room that lives on a room lane. Its seats count those taken and those
/// promised to joiners on their way, so "full" is exact here; its flags and properties follow
/// the room's lane and may lag it by a post.
struct RoomListing {
    Realm* realm = nullptr;
    std::string name;
    uint64_t createdSeq = 0; ///< creation order: random join prefers the oldest
    int lane = 0;            ///< where the room lives
    int maxPlayers = 0;
    int seats = 0;
    bool open = true;
    bool visible = true;
    protocol::Properties props;
    std::set<std::string> lobbyKeys;
    /// Lobby members may have this room in their lists (it went out in a list or changes).
    bool announced = false;
    /// The room's encoded list entry while it is current; empty once something shown changed.
    std::string listEntry;

    bool full() const { return seats >= maxPlayers; }
    bool joinable() const { return open && visible && !full(); }
};

} // namespace server
