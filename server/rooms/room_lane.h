#pragma once
// The rooms of one lane: their members' messages, joins and leaves, all on that lane.

#include <map>
#include <memory>

#include "protocol/messages.h"
#include "server/core/metrics.h"
#include "server/core/service.h"
#include "server/rooms/room.h"
#include "server/rooms/room_session.h"

namespace server {

class RoomService;

/// The rooms placed on one lane and whatever their members send. Lane 0 (RoomService) decides
/// who may enter and when a room ends; everything here runs on this lane, and what lane 0 must
/// learn (seats freed, flags and properties changed) is posted there, after the members heard.
class RoomLane {
public:
    RoomLane(int lane, Metrics& metrics, RoomService& directory, LanePoster post)
        : lane_(lane), metrics_(metrics), directory_(directory), post_(std::move(post)) {}

    /// A room made on lane 0 arrives with its creator.
    void create(RoomSession& session, Room room, bool fromLobby);
    /// A joiner arrives with the seat lane 0 promised it. Refused when the room closed (or, for
    /// a random join, was hidden) in the meantime: the joiner goes back to lane 0.
    void enter(RoomSession& session, uint64_t seq, bool random, bool fromLobby,
               const protocol::Properties& expected, Time now);
    /// Lane 0 let go of the room: no seat is taken or promised.
    void forget(uint64_t seq) { rooms_.erase(seq); }

    /// A message of a member of one of these rooms.
    void handle(RoomSession& session, const protocol::ClientMessage& message);
    /// The member's connection is gone.
    void drop(RoomSession& session);

private:
    void admit(RoomSession& session, Room& room, bool created, bool fromLobby);
    /// Out of the room, the others told; lane 0 hears of the freed seat after them.
    void leave(RoomSession& session, bool tell);
    void setFlags(RoomSession& session, const protocol::SetRoomFlags& request);
    void setProperties(RoomSession& session, const protocol::SetProperties& request);
    void raise(RoomSession& session, const protocol::RaiseEvent& request);
    /// Lane 0's listing follows what the lobby and random join read.
    void tellDirectory(const Room& room);
    void fail(RoomSession& session, protocol::ErrorCode code, std::string message, std::string op);

    int lane_;
    Metrics& metrics_;
    RoomService& directory_;
    LanePoster post_;
    std::map<uint64_t, std::unique_ptr<Room>> rooms_; ///< by creation number
};

} // namespace server
