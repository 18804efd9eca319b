#pragma once
// Lobby and rooms of every realm. Realms keep clients of different application versions apart.

#include <map>
#include <memory>
#include <string>

#include "protocol/messages.h"
#include "server/core/config.h"
#include "server/core/metrics.h"
#include "server/core/service.h"
#include "server/rooms/join_throttle.h"
#include "server/rooms/room.h"
#include "server/rooms/room_session.h"

namespace server {

/// Rooms and the lobby of one application version.
struct Realm {
    std::string version;
    std::map<std::string, std::unique_ptr<Room>> rooms; ///< by name
    std::map<uint64_t, Room*> byAge;                    ///< every room, oldest first
    std::map<uint64_t, Room*> joinable;                 ///< open, visible, not full; oldest first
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
    RoomService(const Config& config, Metrics& metrics)
        : config_(config), metrics_(metrics),
          nameFailures_(
              {config.limits.nameFailuresPerUserPerSecond, config.limits.nameFailuresPerUserBurst},
              {config.limits.nameFailuresPerAddressPerSecond,
               config.limits.nameFailuresPerAddressBurst}) {}

    std::unique_ptr<ServiceSession> attach(Peer& peer) override {
        return std::make_unique<RoomSession>(*this, peer);
    }
    /// Pushes what changed in the room lists to lobby members.
    void tick(Time now) override;

    void handle(RoomSession& session, const protocol::ClientMessage& message, Time now);
    /// The session is gone: out of its room and the lobby, the others told.
    void drop(RoomSession& session);

private:
    void joinLobby(RoomSession& session);
    void leaveLobby(RoomSession& session, bool tell);
    void joinRandom(RoomSession& session, const protocol::JoinRandom& request);
    void create(RoomSession& session, const protocol::CreateRoom& request, Time now);
    void join(RoomSession& session, const protocol::JoinRoom& request, Time now);
    /// Answers an attempt at a room name that failed, and counts it against the sender.
    void failByName(RoomSession& session, protocol::ErrorCode code, std::string message,
                    std::string op, Time now);
    void leave(RoomSession& session, bool tell);
    void setFlags(RoomSession& session, const protocol::SetRoomFlags& request);
    void setProperties(RoomSession& session, const protocol::SetProperties& request);
    void raise(RoomSession& session, const protocol::RaiseEvent& request);

    void enter(RoomSession& session, Room& room, bool created);
    void changed(Room& room); ///< after any change of members, flags or lobby properties
    Realm& realmOf(const RoomSession& session);
    SharedFrame lobbyFrame(Realm& realm);
    /// What changed in the realm's list since the last push, or nullptr when nothing did.
    SharedFrame takeListChanges(Realm& realm);
    /// Why props (with these lobby keys) cannot be a room's, or "" when they can.
    static std::string overWeight(const protocol::Properties& props,
                                  const std::set<std::string>& lobbyKeys);
    void fail(RoomSession& session, protocol::ErrorCode code, std::string message, std::string op);

    const Config& config_;
    Metrics& metrics_;
    std::map<std::string, Realm> realms_;
    JoinThrottle nameFailures_;
    uint64_t nextRoomSeq_ = 1;
};

} // namespace server
