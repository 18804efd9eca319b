#include "server/rooms/room_service.h"

#include <algorithm>

#include "server/core/log.h"
#include "server/core/validation.h"

namespace server {
namespace {

using protocol::ErrorCode;

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

bool validProperty(const std::string& key, const protocol::PropertyValue& value) {
    if (!isValidName(key))
        return false;
    if (const auto* text = std::get_if<std::string>(&value))
        return text->size() <= kMaxTextValueBytes;
    return true;
}

bool contains(const protocol::Properties& props, const protocol::Properties& expected) {
    for (const auto& [key, value] : expected) {
        const auto it = props.find(key);
        if (it == props.end() || it->second != value)
            return false;
    }
    return true;
}

/// The room's entry of the lobby list, encoded once until it changes.
const std::string& listEntry(Room& room) {
    if (room.listEntry.empty()) {
        protocol::RoomListEntry entry{
            room.name, static_cast<int>(room.members.size()), room.maxPlayers, room.open,
            {},        static_cast<int64_t>(room.createdSeq)};
        for (const auto& key : room.lobbyKeys) {
            const auto it = room.props.find(key);
            if (it != room.props.end())
                entry.props.emplace(key, it->second);
        }
        room.listEntry = protocol::encodeEntry(entry);
    }
    return room.listEntry;
}

void broadcast(Room& room, const SharedFrame& frame, const RoomSession* except = nullptr) {
    for (const auto& member : room.members)
        if (member.session != except)
            member.session->peer.send(frame);
}

} // namespace

void RoomSession::receive(const protocol::ClientMessage& message, Time now) {
    service_.handle(*this, message, now);
}

void RoomSession::closed() {
    service_.drop(*this);
}

void RoomService::fail(RoomSession& session, ErrorCode code, std::string message, std::string op) {
    metrics_.errors.fetch_add(1, std::memory_order_relaxed);
    session.peer.send(protocol::Error{code, std::move(message), std::move(op), false});
}

Realm& RoomService::realmOf(const RoomSession& session) {
    auto& realm = realms_[session.peer.version()];
    realm.version = session.peer.version();
    return realm;
}

void RoomService::handle(RoomSession& session, const protocol::ClientMessage& message, Time now) {
    std::visit(
        Overloaded{
            [&](const protocol::JoinLobby&) { joinLobby(session); },
            [&](const protocol::LeaveLobby&) {
                if (!session.inLobby)
                    return fail(session, ErrorCode::NotInLobby, "not in the lobby", "leave_lobby");
                leaveLobby(session, true);
            },
            [&](const protocol::JoinRandom& m) { joinRandom(session, m); },
            [&](const protocol::CreateRoom& m) { create(session, m, now); },
            [&](const protocol::JoinRoom& m) { join(session, m, now); },
            [&](const protocol::LeaveRoom&) {
                if (!session.room)
                    return fail(session, ErrorCode::NotInRoom, "not in a room", "leave_room");
                leave(session, true);
            },
            [&](const protocol::SetRoomFlags& m) { setFlags(session, m); },
            [&](const protocol::SetProperties& m) { setProperties(session, m); },
            [&](const protocol::RaiseEvent& m) { raise(session, m); },
            [&](const auto& other) {
                fail(session, ErrorCode::UnknownOperation, "not an operation of the rooms service",
                     std::string(protocol::opName(other)));
            },
        },
        message);
}

void RoomService::joinLobby(RoomSession& session) {
    if (session.room)
        return fail(session, ErrorCode::AlreadyInRoom, "leave the room first", "join_lobby");
    auto& realm = realmOf(session);
    if (!session.inLobby) {
        session.inLobby = true;
        realm.lobby.emplace(session.peer.id(), &session);
    }
    session.peer.send(protocol::LobbyJoined{});
    session.peer.send(lobbyFrame(realm));
}

void RoomService::leaveLobby(RoomSession& session, bool tell) {
    if (!session.inLobby)
        return;
    session.inLobby = false;
    realmOf(session).lobby.erase(session.peer.id());
    if (tell)
        session.peer.send(protocol::LobbyLeft{});
}

SharedFrame RoomService::lobbyFrame(Realm& realm) {
    if (!realm.lobbyFrame) {
        std::vector<std::string_view> entries;
        for (const auto& [seq, room] : realm.byAge) {
            if (!room->visible)
                continue;
            entries.push_back(listEntry(*room));
            room->announced = true;
        }
        realm.lobbyFrame = std::make_shared<const std::string>(protocol::encodeRoomList(entries));
    }
    return realm.lobbyFrame;
}

SharedFrame RoomService::takeListChanges(Realm& realm) {
    if (realm.pending.empty())
        return nullptr;
    std::vector<std::string_view> entries;
    std::vector<std::string> removed;
    for (const auto& [name, goneAnnounced] : realm.pending) {
        const auto it = realm.rooms.find(name);
        Room* room = it == realm.rooms.end() ? nullptr : it->second.get();
        if (room && room->visible) {
            entries.push_back(listEntry(*room));
            room->announced = true;
        } else if (goneAnnounced || (room && room->announced)) {
            // Only rooms members may know of: a hidden room's name never reaches the lobby.
            removed.push_back(name);
            if (room)
                room->announced = false;
        }
    }
    // Entries point into the rooms, which outlive this call.
    SharedFrame frame;
    if (!entries.empty() || !removed.empty())
        frame =
            std::make_shared<const std::string>(protocol::encodeRoomListChanges(entries, removed));
    realm.pending.clear();
    realm.lobbyFrame.reset();
    return frame;
}

void RoomService::changed(Room& room) {
    auto& realm = *room.realm;
    if (room.joinable())
        realm.joinable[room.createdSeq] = &room;
    else
        realm.joinable.erase(room.createdSeq);
    room.listEntry.clear();
    realm.pending.try_emplace(room.name, false);
}

std::string RoomService::overWeight(const protocol::Properties& props,
                                    const std::set<std::string>& lobbyKeys) {
    if (props.size() > kMaxPropertyCount)
        return "too many properties: at most " + std::to_string(kMaxPropertyCount);
    if (protocol::propertyBytes(props) > protocol::kMaxRoomPropertyBytes)
        return "room properties may weigh at most " +
               std::to_string(protocol::kMaxRoomPropertyBytes) + " bytes (keys and texts)";
    if (protocol::lobbyPropertyBytes(props, lobbyKeys) > protocol::kMaxLobbyPropertyBytes)
        return "lobby-visible properties may weigh at most " +
               std::to_string(protocol::kMaxLobbyPropertyBytes) + " bytes (keys and texts)";
    return {};
}

void RoomService::failByName(RoomSession& session, ErrorCode code, std::string message,
                             std::string op, Time now) {
    nameFailures_.failed(session.peer.user(), session.peer.address(), now);
    fail(session, code, std::move(message), std::move(op));
}

void RoomService::tick(Time now) {
    nameFailures_.forgetRested(now);
    // A realm with no rooms and nobody in its lobby is only a name: forget it.
    std::erase_if(realms_, [](const auto& entry) {
        return entry.second.rooms.empty() && entry.second.lobby.empty();
    });
    for (auto& [version, realm] : realms_) {
        if (realm.pending.empty() || now - realm.lastLobbyPush < config_.lobbyUpdateInterval)
            continue;
        realm.lastLobbyPush = now;
        // One frame of what changed, shared by every member: the cost follows the changes.
        const auto frame = takeListChanges(realm);
        if (!frame)
            continue;
        for (const auto& [id, session] : realm.lobby)
            session->peer.send(frame);
    }
}

void RoomService::joinRandom(RoomSession& session, const protocol::JoinRandom& request) {
    if (session.room)
        return fail(session, ErrorCode::AlreadyInRoom, "already in a room", "join_random");
    auto& realm = realmOf(session);
    for (const auto& [seq, room] : realm.joinable) {
        if (contains(room->props, request.expected))
            return enter(session, *room, false);
    }
    fail(session, ErrorCode::NoMatch, "no open room matches", "join_random");
}

void RoomService::create(RoomSession& session, const protocol::CreateRoom& request, Time now) {
    const std::string op = "create_room";
    if (session.room)
        return fail(session, ErrorCode::AlreadyInRoom, "already in a room", op);
    if (request.name && !isValidName(*request.name))
        return fail(session, ErrorCode::BadField, "a room name has 1 to 64 characters", op);
    if (request.props.size() > kMaxPropertyCount || request.lobbyKeys.size() > kMaxPropertyCount)
        return fail(session, ErrorCode::BadField, "too many properties", op);
    for (const auto& [key, value] : request.props)
        if (!validProperty(key, value))
            return fail(session, ErrorCode::BadField, "bad property", op);
    for (const auto& key : request.lobbyKeys)
        if (!isValidName(key))
            return fail(session, ErrorCode::BadField, "bad lobby key", op);
    std::set<std::string> lobbyKeys(request.lobbyKeys.begin(), request.lobbyKeys.end());
    if (auto why = overWeight(request.props, lobbyKeys); !why.empty())
        return fail(session, ErrorCode::BadField, std::move(why), op);

    auto& realm = realmOf(session);
    std::string name;
    if (request.name) {
        // A taken name tells that the room exists, as a failed join does.
        if (!nameFailures_.allows(session.peer.user(), session.peer.address(), now))
            return fail(session, ErrorCode::RateLimited, "too many failed attempts at room names",
                        op);
        name = *request.name;
        if (realm.rooms.count(name))
            return failByName(session, ErrorCode::NameTaken, "a room of that name exists", op, now);
    } else {
        // Server-made names carry a character that player-made names may hold too, so check.
        do {
            name = "room-" + std::to_string(nextRoomSeq_++);
        } while (realm.rooms.count(name));
    }
    auto room = std::make_unique<Room>();
    room->realm = &realm;
    room->name = name;
    room->createdSeq = nextRoomSeq_++;
    room->maxPlayers = request.maxPlayers == 0
                           ? config_.limits.maxRoomPlayers
                           : std::min(request.maxPlayers, config_.limits.maxRoomPlayers);
    room->open = request.open;
    room->visible = request.visible;
    room->props = request.props;
    room->lobbyKeys = std::move(lobbyKeys);
    auto& ref = *room;
    realm.byAge.emplace(ref.createdSeq, &ref);
    realm.rooms.emplace(name, std::move(room));
    metrics_.rooms.fetch_add(1, std::memory_order_relaxed);
    log::debug("room_created", {{"room", name}, {"user", session.peer.user()}});
    enter(session, ref, true);
}

void RoomService::join(RoomSession& session, const protocol::JoinRoom& request, Time now) {
    const std::string op = "join_room";
    if (session.room)
        return fail(session, ErrorCode::AlreadyInRoom, "already in a room", op);
    // Checked before the name is looked at: the refusal is the same whether the room exists.
    if (!nameFailures_.allows(session.peer.user(), session.peer.address(), now))
        return fail(session, ErrorCode::RateLimited, "too many failed attempts at room names", op);
    auto& realm = realmOf(session);
    const auto it = realm.rooms.find(request.name);
    if (it == realm.rooms.end())
        return failByName(session, ErrorCode::RoomMissing, "no room of that name", op, now);
    auto& room = *it->second;
    if (!room.open)
        return failByName(session, ErrorCode::RoomClosed, "the room is closed", op, now);
    if (room.full())
        return failByName(session, ErrorCode::RoomFull, "the room is full", op, now);
    enter(session, room, false);
}

void RoomService::enter(RoomSession& session, Room& room, bool created) {
    leaveLobby(session, true);
    const RoomMember member{room.nextActor++, &session};
    session.room = &room;
    session.actor = member.actor;
    const auto entered = frameOf(protocol::PlayerEntered{{member.actor, session.peer.user()}});
    broadcast(room, entered);
    room.members.push_back(member);
    if (room.master == 0)
        room.master = member.actor;

    if (created)
        session.peer.send(protocol::RoomCreated{room.name});
    protocol::RoomJoined joined{
        room.name,       member.actor, room.master,
        room.maxPlayers, room.open,    room.visible,
        room.props,      {},           {room.lobbyKeys.begin(), room.lobbyKeys.end()}};
    for (const auto& m : room.members)
        joined.players.push_back({m.actor, m.session->peer.user()});
    session.peer.send(joined);
    changed(room);
}

void RoomService::leave(RoomSession& session, bool tell) {
    auto* room = session.room;
    if (!room)
        return;
    const int actor = session.actor;
    std::erase_if(room->members, [&](const RoomMember& m) { return m.session == &session; });
    session.room = nullptr;
    session.actor = 0;
    if (tell)
        session.peer.send(protocol::RoomLeft{});

    auto& realm = *room->realm;
    if (room->members.empty()) {
        realm.joinable.erase(room->createdSeq);
        realm.byAge.erase(room->createdSeq);
        auto& gone = realm.pending[room->name];
        gone = gone || room->announced;
        metrics_.rooms.fetch_sub(1, std::memory_order_relaxed);
        const std::string name = room->name;
        realm.rooms.erase(name); // room is gone from here on
        return;
    }
    broadcast(*room, frameOf(protocol::PlayerLeft{actor}));
    if (room->master == actor) {
        room->master = room->members.front().actor; // members are kept in actor order
        broadcast(*room, frameOf(protocol::MasterSwitched{room->master}));
    }
    changed(*room);
}

void RoomService::drop(RoomSession& session) {
    leave(session, false);
    leaveLobby(session, false);
}

void RoomService::setFlags(RoomSession& session, const protocol::SetRoomFlags& request) {
    auto* room = session.room;
    if (!room)
        return fail(session, ErrorCode::NotInRoom, "not in a room", "set_room_flags");
    if (request.open)
        room->open = *request.open;
    if (request.visible)
        room->visible = *request.visible;
    broadcast(*room, frameOf(protocol::RoomFlags{room->open, room->visible}));
    changed(*room);
}

void RoomService::setProperties(RoomSession& session, const protocol::SetProperties& request) {
    const std::string op = "set_props";
    auto* room = session.room;
    if (!room)
        return fail(session, ErrorCode::NotInRoom, "not in a room", op);
    // Applied to a copy (at most kMaxRoomPropertyBytes) so that a refused change leaves no trace.
    auto props = room->props;
    bool lobbyChanged = false;
    for (const auto& [key, value] : request.props) {
        if (value && !validProperty(key, *value))
            return fail(session, ErrorCode::BadField, "bad property", op);
        if (value)
            props[key] = *value;
        else
            props.erase(key);
        lobbyChanged = lobbyChanged || room->lobbyKeys.count(key) > 0;
    }
    if (auto why = overWeight(props, room->lobbyKeys); !why.empty())
        return fail(session, ErrorCode::BadField, std::move(why), op);
    room->props = std::move(props);
    broadcast(*room, frameOf(protocol::PropertiesChanged{request.props}));
    if (lobbyChanged)
        changed(*room);
}

void RoomService::raise(RoomSession& session, const protocol::RaiseEvent& request) {
    auto* room = session.room;
    if (!room)
        return fail(session, ErrorCode::NotInRoom, "not in a room", "raise_event");
    const auto frame = frameOf(protocol::Event{request.code, session.actor, request.content});
    const RoomSession* except = request.toAll ? nullptr : &session;
    broadcast(*room, frame, except);
    metrics_.eventsRelayed.fetch_add(room->members.size() - (except ? 1 : 0),
                                     std::memory_order_relaxed);
}

} // namespace server
