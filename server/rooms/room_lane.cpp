/*
 * Keeps the live state of the rooms on one lane and turns a member's message into a state change,
 * a broadcast and, where the listing depends on it, a closure for lane 0. A session arrives
 * through create or enter and is linked to its Room by admit; handle relies on that link until
 * leave cuts it. Refusals to a member go through fail and leave the room as it was. There are no
 * locks, because rooms_ and the rooms in it are touched on this lane alone.
 */
#include "server/rooms/room_lane.h"

#include <algorithm>

#include "server/rooms/room_rules.h"
#include "server/rooms/room_service.h"

namespace server {
namespace {

using protocol::ErrorCode;

// Merges several lambdas into one visitor for std::visit. A lambda for the exact type beats the
// generic auto one, which so catches just the message types without a lambda of their own.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Members share one encoded frame, so it is built once however full the room is. With except null
// nobody is skipped.
void broadcast(Room& room, const SharedFrame& frame, const RoomSession* except = nullptr) {
    for (const auto& member : room.members)
        if (member.session != except)
            member.session->peer.send(frame);
}

} // namespace

void RoomLane::fail(RoomSession& session, ErrorCode code, std::string message, std::string op) {
    metrics_.errors.fetch_add(1, std::memory_order_relaxed);
    session.peer.send(protocol::Error{code, std::move(message), std::move(op), false});
}

void RoomLane::create(RoomSession& session, Room room, bool fromLobby) {
    room.lane = lane_;
    auto made = std::make_unique<Room>(std::move(room));
    auto& ref = *made;
    // Keyed by createdSeq, which is unique over the server, whereas two realms may each have a
    // room of the same name.
    rooms_.emplace(ref.createdSeq, std::move(made));
    admit(session, ref, true, fromLobby);
}

void RoomLane::enter(RoomSession& session, uint64_t seq, bool random, bool fromLobby,
                     const protocol::Properties& expected, Time now) {
    const auto it = rooms_.find(seq);
    // A room not found here counts as missing; one found but shut, or hidden from a random joiner,
    // counts as closed. A hidden room still admits whoever joined by name.
    ErrorCode refusal = ErrorCode::RoomMissing;
    if (it != rooms_.end()) {
        auto& room = *it->second;
        if (room.open && (!random || room.visible))
            return admit(session, room, false, fromLobby);
        refusal = ErrorCode::RoomClosed;
    }
    // Closed after lane 0 promised the seat: lane 0 answers, from what it knows by then.
    auto& directory = directory_;
    // The closure holds the directory, the session and copies, nothing of this lane's state,
    // because it runs on lane 0. There seq gives the promised seat back, while expected and
    // fromLobby allow a retry or a return to the lobby.
    session.peer.moveTo(0, [&directory, &session, seq, refusal, random, fromLobby, expected, now] {
        directory.entryRefused(session, seq, refusal, random, fromLobby, expected, now);
    });
}

void RoomLane::admit(RoomSession& session, Room& room, bool created, bool fromLobby) {
    if (fromLobby)
        session.peer.send(protocol::LobbyLeft{});
    // Actor numbers are not reused: nextActor only grows, so appending keeps members ascending.
    // After 1 left and 2 stayed, the next joiner is 3.
    const RoomMember member{room.nextActor++, &session};
    session.room = &room;
    session.actor = member.actor;
    // Sent before the newcomer is added to members, so it reaches the others alone; the newcomer
    // finds itself in the RoomJoined list below.
    broadcast(room, frameOf(protocol::PlayerEntered{{member.actor, session.peer.user()}}));
    room.members.push_back(member);
    // Master 0 means nobody holds the role: the room is new, or it emptied while this joiner was
    // on the way.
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
}

void RoomLane::handle(RoomSession& session, const protocol::ClientMessage& message) {
    std::visit(
        Overloaded{
            [&](const protocol::JoinLobby&) {
                fail(session, ErrorCode::AlreadyInRoom, "leave the room first", "join_lobby");
            },
            [&](const protocol::LeaveLobby&) {
                fail(session, ErrorCode::NotInLobby, "not in the lobby", "leave_lobby");
            },
            [&](const protocol::JoinRandom&) {
                fail(session, ErrorCode::AlreadyInRoom, "already in a room", "join_random");
            },
            [&](const protocol::CreateRoom&) {
                fail(session, ErrorCode::AlreadyInRoom, "already in a room", "create_room");
            },
            [&](const protocol::JoinRoom&) {
                fail(session, ErrorCode::AlreadyInRoom, "already in a room", "join_room");
            },
            [&](const protocol::LeaveRoom&) { leave(session, true); },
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

void RoomLane::drop(RoomSession& session) {
    leave(session, false);
}

void RoomLane::leave(RoomSession& session, bool tell) {
    auto* room = session.room;
    if (!room)
        return;
    const int actor = session.actor;
    std::erase_if(room->members, [&](const RoomMember& m) { return m.session == &session; });
    session.room = nullptr;
    session.actor = 0;
    if (tell)
        session.peer.send(protocol::RoomLeft{});
    if (room->members.empty()) {
        // Lane 0 ends the room once no seat is promised either; a joiner on the way becomes
        // its master.
        room->master = 0;
    } else {
        broadcast(*room, frameOf(protocol::PlayerLeft{actor}));
        // With members 2, 5 and 7 and master 2, the front is 5 once 2 is gone, so 5 takes over.
        if (room->master == actor) {
            room->master = room->members.front().actor; // members are kept in actor order
            broadcast(*room, frameOf(protocol::MasterSwitched{room->master}));
        }
    }
    auto& directory = directory_;
    // Version and seq are copied because this runs later on lane 0 and must not read a Room that
    // belongs to this lane.
    auto freed = [&directory, version = room->version, seq = room->createdSeq] {
        directory.seatFreed(version, seq);
    };
    // Who leaves on purpose goes back to lane 0, which hears of the seat before the leaver's
    // next message; a connection that is gone has no next message.
    if (tell)
        session.peer.moveTo(0, std::move(freed));
    else
        post_(0, std::move(freed));
}

void RoomLane::tellDirectory(const Room& room) {
    auto& directory = directory_;
    post_(0, [&directory, version = room.version, seq = room.createdSeq, open = room.open,
              visible = room.visible,
              props = room.props] { directory.roomChanged(version, seq, open, visible, props); });
}

void RoomLane::setFlags(RoomSession& session, const protocol::SetRoomFlags& request) {
    auto& room = *session.room;
    if (request.open)
        room.open = *request.open;
    if (request.visible)
        room.visible = *request.visible;
    broadcast(room, frameOf(protocol::RoomFlags{room.open, room.visible}));
    tellDirectory(room);
}

void RoomLane::setProperties(RoomSession& session, const protocol::SetProperties& request) {
    const std::string op = "set_props";
    auto& room = *session.room;
    // Applied to a copy (at most kMaxRoomPropertyBytes) so that a refused change leaves no trace.
    auto props = room.props;
    // A key without a value asks for removal, and removing a key the room lacks does nothing. The
    // weight is checked only after the whole request is applied, so one request may drop a large
    // text and add another.
    for (const auto& [key, value] : request.props) {
        if (value && !validProperty(key, *value))
            return fail(session, ErrorCode::BadField, "bad property", op);
        if (value)
            props[key] = *value;
        else
            props.erase(key);
    }
    if (auto why = overWeight(props, room.lobbyKeys); !why.empty())
        return fail(session, ErrorCode::BadField, std::move(why), op);
    room.props = std::move(props);
    broadcast(room, frameOf(protocol::PropertiesChanged{request.props}));
    // Random join matches every property, so lane 0 follows them all.
    tellDirectory(room);
}

void RoomLane::raise(RoomSession& session, const protocol::RaiseEvent& request) {
    auto& room = *session.room;
    const auto frame = frameOf(protocol::Event{request.code, session.actor, request.content});
    const RoomSession* except = request.toAll ? nullptr : &session;
    broadcast(room, frame, except);
    // Counts recipients, not events: in a room of four, an event to the others adds 3 and one to
    // all adds 4.
    metrics_.eventsRelayed.fetch_add(room.members.size() - (except ? 1 : 0),
                                     std::memory_order_relaxed);
}

} // namespace server
