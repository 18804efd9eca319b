#pragma once
// Lobby and rooms of every realm. Realms keep clients of different application versions apart.
// Lane 0 keeps the directory (names, the lobby, random join); the rooms themselves are spread
// over the room lanes, each on one (RoomLane).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/messages.h"
#include "server/core/config.h"
#include "server/core/metrics.h"
#include "server/core/service.h"
#include "server/rooms/join_throttle.h"
#include "server/rooms/room_lane.h"
#include "server/rooms/room_listing.h"
#include "server/rooms/room_session.h"

namespace server {

/// The listings and the lobby of one application version, on lane 0.
struct Realm {
    std::string version;
    std::map<std::string, std::unique_ptr<RoomListing>> rooms; ///< by name
    std::map<uint64_t, RoomListing*> byAge;                    ///< every room, oldest first
    std::map<uint64_t, RoomListing*> joinable; ///< open, visible, not full; oldest first
    std::map<ConnectionId, RoomSession*> lobby;
    /// Names whose list entry changed since the last push; true when an announced room of that
    /// name was deleted (its name may already be taken again).
    std::map<std::string, bool> pending;
    /// The whole list for lobby joiners, built at most once between pushes: whatever changed
    /// after it was built is pending, so the next changes bring a joiner up to date.
    SharedFrame lobbyFrame;
    Time lastLobbyPush{0};
};

/// The rooms side of the server.
class RoomService final : public Service {
public:
    RoomService(const Config& config, Metrics& metrics, LanePoster post);

    std::unique_ptr<ServiceSession> attach(Peer& peer) override {
        return std::make_unique<RoomSession>(*this, peer);
    }
    /// Pushes what changed in the room lists to lobby members.
    void tick(Time now) override;

    /// A message of the session, on the lane it is on.
    void handle(RoomSession& session, const protocol::ClientMessage& message, Time now);
    /// The session is gone: out of its room and the lobby, the others told.
    void drop(RoomSession& session);

    // What the room lanes post back, run on lane 0.
    /// A member left the room (or its connection ended).
    void seatFreed(const std::string& version, uint64_t seq);
    /// The room's flags or properties changed.
    void roomChanged(const std::string& version, uint64_t seq, bool open, bool visible,
                     const protocol::Properties& props);
    /// The room's lane turned a joiner away (the room closed meanwhile); it is back on lane 0.
    void entryRefused(RoomSession& session, uint64_t seq, protocol::ErrorCode code, bool random,
                      bool fromLobby, const protocol::Properties& expected, Time now);

    /// The lane a room lives on, or 0 when there is no such room; for tests and logs.
    int laneOf(const std::string& version, const std::string& name) const;

private:
    void joinLobby(RoomSession& session);
    void leaveLobby(RoomSession& session, bool tell);
    /// Back in the lobby after a join that did not happen: the whole list, as it may have
    /// missed changes while it was away.
    void returnToLobby(RoomSession& session);
    void joinRandom(RoomSession& session, const protocol::Properties& expected, bool fromLobby,
                    Time now);
    void create(RoomSession& session, const protocol::CreateRoom& request, Time now);
    void join(RoomSession& session, const protocol::JoinRoom& request, Time now);
    /// Answers an attempt at a room name that failed, and counts it against the sender.
    void failByName(RoomSession& session, protocol::ErrorCode code, std::string message,
                    std::string op, Time now);
    /// Takes a seat of the listing for the session and sends it to the room's lane; fromLobby
    /// when it asked from the lobby (it may be out of it already, on a second try).
    void promiseSeat(RoomSession& session, RoomListing& listing, bool random,
                     const protocol::Properties& expected, bool fromLobby, Time now);
    /// The lane with fewest rooms.
    int pickLane() const;
    void remove(RoomListing& listing);
    RoomListing* find(const std::string& version, uint64_t seq);

    void changed(RoomListing& room); ///< after any change of seats, flags or lobby properties
    Realm& realmOf(const RoomSession& session);
    SharedFrame lobbyFrame(Realm& realm);
    /// What changed in the realm's list since the last push, or nullptr when nothing did.
    SharedFrame takeListChanges(Realm& realm);
    void fail(RoomSession& session, protocol::ErrorCode code, std::string message, std::string op);

    const Config& config_;
    Metrics& metrics_;
    LanePoster post_;
    std::vector<std::unique_ptr<RoomLane>> lanes_; ///< lane i + 1
    std::vector<int> roomsPerLane_;                ///< likewise
    std::map<std::string, Realm> realms_;
    JoinThrottle nameFailures_;
    uint64_t nextRoomSeq_ = 1;
};

} // namespace server
