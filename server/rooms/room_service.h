#pragma once
// Lobby and rooms of every realm. Realms keep clients of different application versions apart.

#include <map>
#include <memory>
#include <string>

#include "protocol/messages.h"
#include "server/core/config.h"
#include "server/core/metrics.h"
#include "server/core/session.h"
#include "server/rooms/join_throttle.h"
#include "server/rooms/room.h"

namespace server {

/// Rooms and the lobby of one application version.
struct Realm {
    std::string version;
    std::map<std::string, std::unique_ptr<Room>> rooms; ///< by name
    std::map<uint64_t, Room*> byAge;                    ///< every room, oldest first
    std::map<uint64_t, Room*> joinable;                 ///< open, visible, not full; oldest first
    std::map<ConnectionId, Session*> lobby;
    bool lobbyDirty = false;
    SharedFrame lobbyFrame; ///< the current list, built on demand
    Time lastLobbyPush{0};
};

/// The rooms side of the server.
class RoomService {
public:
    RoomService(const Config& config, Metrics& metrics)
        : config_(config), metrics_(metrics),
          nameFailures_(
              {config.limits.nameFailuresPerUserPerSecond, config.limits.nameFailuresPerUserBurst},
              {config.limits.nameFailuresPerAddressPerSecond,
               config.limits.nameFailuresPerAddressBurst}) {}

    void handle(Session& session, const protocol::ClientMessage& message, Time now);
    /// The session is gone: out of its room and the lobby, the others told.
    void drop(Session& session);
    /// Pushes changed room lists to lobby members.
    void tick(Time now);
    std::size_t roomCount() const;

private:
    void joinLobby(Session& session);
    void leaveLobby(Session& session, bool tell);
    void joinRandom(Session& session, const protocol::JoinRandom& request);
    void create(Session& session, const protocol::CreateRoom& request, Time now);
    void join(Session& session, const protocol::JoinRoom& request, Time now);
    /// Answers an attempt at a room name that failed, and counts it against the sender.
    void failByName(Session& session, protocol::ErrorCode code, std::string message, std::string op,
                    Time now);
    void leave(Session& session, bool tell);
    void setFlags(Session& session, const protocol::SetRoomFlags& request);
    void setProperties(Session& session, const protocol::SetProperties& request);
    void raise(Session& session, const protocol::RaiseEvent& request);

    void enter(Session& session, Room& room, bool created);
    void changed(Room& room); ///< after any change of members, flags or lobby properties
    Realm& realmOf(const Session& session);
    SharedFrame lobbyFrame(Realm& realm);
    void fail(Session& session, protocol::ErrorCode code, std::string message, std::string op);

    const Config& config_;
    Metrics& metrics_;
    std::map<std::string, Realm> realms_;
    JoinThrottle nameFailures_;
    uint64_t nextRoomSeq_ = 1;
};

} // namespace server
