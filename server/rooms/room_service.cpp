/*
 * Decides on lane 0 who gets into which room and what the lobby shows, while the rooms themselves
 * live on other lanes. A realm keeps its listings by name, by age and by whether random join may
 * pick them, plus the names whose lobby entry changed. A create or join counts a seat in the
 * listing first and then moves the session to the room's lane; that lane reports back through
 * entryRefused, seatFreed and roomChanged. What the lobby must hear passes through changed or
 * remove, which queue the name until tick pushes one shared frame per realm.
 */
#include "server/rooms/room_service.h"

#include <algorithm>

#include "server/core/log.h"
#include "server/core/validation.h"
#include "server/rooms/room_rules.h"

namespace server {
namespace {

using protocol::ErrorCode;

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// An expected key must be present with an equal value, so an empty expected matches any room,
// while a key the room lacks rules it out.
bool contains(const protocol::Properties& props, const protocol::Properties& expected) {
    for (const auto& [key, value] : expected) {
        const auto it = props.find(key);
        if (it == props.end() || it->second != value)
            return false;
    }
    return true;
}

/// The room's entry of the lobby list, encoded once until it changes.
const std::string& listEntry(RoomListing& room) {
    // Empty stands for not encoded: changed clears the entry, and the next list or change frame
    // that needs the room encodes it again. Lobby keys for which the room has no property are left
    // out.
    if (room.listEntry.empty()) {
        protocol::RoomListEntry entry{room.name, room.seats, room.maxPlayers,
                                      room.open, {},         static_cast<int64_t>(room.createdSeq)};
        for (const auto& key : room.lobbyKeys) {
            const auto it = room.props.find(key);
            if (it != room.props.end())
                entry.props.emplace(key, it->second);
        }
        room.listEntry = protocol::encodeEntry(entry);
    }
    return room.listEntry;
}

/// The properties the lobby shows.
protocol::Properties shown(const protocol::Properties& props, const std::set<std::string>& keys) {
    protocol::Properties visible;
    for (const auto& key : keys) {
        const auto it = props.find(key);
        if (it != props.end())
            visible.emplace(key, it->second);
    }
    return visible;
}

} // namespace

void RoomSession::receive(const protocol::ClientMessage& message, Time now) {
    service_.handle(*this, message, now);
}

void RoomSession::closed() {
    service_.drop(*this);
}

RoomService::RoomService(const Config& config, Metrics& metrics, LanePoster post)
    : config_(config), metrics_(metrics), post_(std::move(post)),
      nameFailures_(
          {config.limits.nameFailuresPerUserPerSecond, config.limits.nameFailuresPerUserBurst},
          {config.limits.nameFailuresPerAddressPerSecond,
           config.limits.nameFailuresPerAddressBurst}) {
    // Lane 0 is the directory's own, so room lanes are numbered from 1 and sit at index lane - 1
    // in lanes_ and roomsPerLane_. A configured 0 still gives one room lane, number 1.
    const int lanes = std::max(1, config.roomLanes);
    for (int lane = 1; lane <= lanes; ++lane)
        lanes_.push_back(std::make_unique<RoomLane>(lane, metrics, *this, post_));
    roomsPerLane_.assign(lanes_.size(), 0);
}

void RoomService::fail(RoomSession& session, ErrorCode code, std::string message, std::string op) {
    metrics_.errors.fetch_add(1, std::memory_order_relaxed);
    session.peer.send(protocol::Error{code, std::move(message), std::move(op), false});
}

// Creates the realm on first use. Listings point back to their realm, so it must stay while it has
// rooms; tick forgets only realms with neither rooms nor lobby members.
Realm& RoomService::realmOf(const RoomSession& session) {
    auto& realm = realms_[session.peer.version()];
    realm.version = session.peer.version();
    return realm;
}

void RoomService::handle(RoomSession& session, const protocol::ClientMessage& message, Time now) {
    // A session in a room has its messages handled by that room's lane; the code below sees only
    // sessions outside any room.
    if (session.room)
        return lanes_.at(static_cast<std::size_t>(session.room->lane - 1))
            ->handle(session, message);
    std::visit(
        Overloaded{
            [&](const protocol::JoinLobby&) { joinLobby(session); },
            [&](const protocol::LeaveLobby&) {
                if (!session.inLobby)
                    return fail(session, ErrorCode::NotInLobby, "not in the lobby", "leave_lobby");
                leaveLobby(session, true);
            },
            [&](const protocol::JoinRandom& m) {
                joinRandom(session, m.expected, session.inLobby, now);
            },
            [&](const protocol::CreateRoom& m) { create(session, m, now); },
            [&](const protocol::JoinRoom& m) { join(session, m, now); },
            [&](const protocol::LeaveRoom&) {
                fail(session, ErrorCode::NotInRoom, "not in a room", "leave_room");
            },
            [&](const protocol::SetRoomFlags&) {
                fail(session, ErrorCode::NotInRoom, "not in a room", "set_room_flags");
            },
            [&](const protocol::SetProperties&) {
                fail(session, ErrorCode::NotInRoom, "not in a room", "set_props");
            },
            [&](const protocol::RaiseEvent&) {
                fail(session, ErrorCode::NotInRoom, "not in a room", "raise_event");
            },
            [&](const auto& other) {
                fail(session, ErrorCode::UnknownOperation, "not an operation of the rooms service",
                     std::string(protocol::opName(other)));
            },
        },
        message);
}

void RoomService::drop(RoomSession& session) {
    if (session.room)
        return lanes_.at(static_cast<std::size_t>(session.room->lane - 1))->drop(session);
    leaveLobby(session, false);
}

void RoomService::joinLobby(RoomSession& session) {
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

// For a joiner whose seat fell through. The client was not told that it left the lobby, as admit
// does that on entry, so no LobbyJoined goes out; it gets a whole list because it may have missed
// pushes meanwhile.
void RoomService::returnToLobby(RoomSession& session) {
    auto& realm = realmOf(session);
    session.inLobby = true;
    realm.lobby.emplace(session.peer.id(), &session);
    session.peer.send(lobbyFrame(realm));
}

SharedFrame RoomService::lobbyFrame(Realm& realm) {
    // One frame serves whoever enters until takeListChanges drops it. It may lack changes still in
    // pending, but those go to the whole lobby at the next push, newcomers included.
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
    // pending holds names, not rooms, so a name freed and taken again between pushes has one
    // outcome: the new room's entry if it is visible, or a removal if the new one is hidden and
    // the old one was announced.
    for (const auto& [name, goneAnnounced] : realm.pending) {
        const auto it = realm.rooms.find(name);
        RoomListing* room = it == realm.rooms.end() ? nullptr : it->second.get();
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
    // Entries point into the listings, which outlive this call.
    SharedFrame frame;
    if (!entries.empty() || !removed.empty())
        frame =
            std::make_shared<const std::string>(protocol::encodeRoomListChanges(entries, removed));
    realm.pending.clear();
    realm.lobbyFrame.reset();
    return frame;
}

// Call it after the listing's fields are set, as it reads them to decide whether random join may
// pick the room.
void RoomService::changed(RoomListing& room) {
    auto& realm = *room.realm;
    if (room.joinable())
        realm.joinable[room.createdSeq] = &room;
    else
        realm.joinable.erase(room.createdSeq);
    room.listEntry.clear();
    // try_emplace leaves an existing mark alone: true there says that a removed room of this name
    // was announced, and that must survive a new room taking the name.
    realm.pending.try_emplace(room.name, false);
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
        // Changes pile up until the interval since the last push has passed, so a room that
        // changes ten times in between costs one entry.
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

void RoomService::joinRandom(RoomSession& session, const protocol::Properties& expected,
                             bool fromLobby, Time now) {
    auto& realm = realmOf(session);
    // Walks from the oldest room on. It must return at once after promising a seat, since a room
    // that is now full is erased from the very map being walked.
    for (const auto& [seq, room] : realm.joinable) {
        if (contains(room->props, expected))
            return promiseSeat(session, *room, true, expected, fromLobby, now);
    }
    fail(session, ErrorCode::NoMatch, "no open room matches", "join_random");
    // Holds only for a retry from entryRefused, where the session left the lobby when its seat was
    // promised; a first attempt from the lobby has not left it yet.
    if (fromLobby && !session.inLobby)
        returnToLobby(session);
}

int RoomService::pickLane() const {
    // min_element returns the first of equals: counts of 2, 1 and 1 give index 1, which is lane 2.
    const auto fewest = std::min_element(roomsPerLane_.begin(), roomsPerLane_.end());
    return static_cast<int>(fewest - roomsPerLane_.begin()) + 1;
}

void RoomService::create(RoomSession& session, const protocol::CreateRoom& request, Time now) {
    const std::string op = "create_room";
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
            // Names and creation numbers share the counter: at 7 with room-7 free, the name is
            // room-7 and createdSeq is 8; with room-7 taken, they are room-8 and 9.
            name = "room-" + std::to_string(nextRoomSeq_++);
        } while (realm.rooms.count(name));
    }
    Room room;
    room.version = realm.version;
    room.name = name;
    room.createdSeq = nextRoomSeq_++;
    room.lane = pickLane();
    // 0 asks for the server's limit, and larger wishes are cut to it: with a limit of 16, both 0
    // and 40 give 16, while 4 stays 4.
    room.maxPlayers = request.maxPlayers == 0
                          ? config_.limits.maxRoomPlayers
                          : std::min(request.maxPlayers, config_.limits.maxRoomPlayers);
    room.open = request.open;
    room.visible = request.visible;
    room.props = request.props;
    room.lobbyKeys = std::move(lobbyKeys);

    auto listing = std::make_unique<RoomListing>();
    listing->realm = &realm;
    listing->name = name;
    listing->createdSeq = room.createdSeq;
    listing->lane = room.lane;
    listing->maxPlayers = room.maxPlayers;
    // The creator's seat is counted now, before it reaches the lane, so others who join meanwhile
    // see the true number of free seats.
    listing->seats = 1;
    listing->open = room.open;
    listing->visible = room.visible;
    listing->props = room.props;
    listing->lobbyKeys = room.lobbyKeys;
    auto& ref = *listing;
    realm.byAge.emplace(ref.createdSeq, &ref);
    realm.rooms.emplace(name, std::move(listing));
    ++roomsPerLane_.at(static_cast<std::size_t>(ref.lane - 1));
    metrics_.rooms.fetch_add(1, std::memory_order_relaxed);
    log::debug("room_created",
               {{"room", name}, {"user", session.peer.user()}, {"lane", std::to_string(ref.lane)}});
    changed(ref);

    // Read before leaveLobby clears it, because the lane needs it to know whether to send
    // LobbyLeft.
    const bool fromLobby = session.inLobby;
    leaveLobby(session, false); // the room's lane says so, before the room's news
    auto* lane = lanes_.at(static_cast<std::size_t>(ref.lane - 1)).get();
    session.peer.moveTo(ref.lane, [lane, &session, room = std::move(room), fromLobby]() mutable {
        lane->create(session, std::move(room), fromLobby);
    });
}

void RoomService::join(RoomSession& session, const protocol::JoinRoom& request, Time now) {
    const std::string op = "join_room";
    // Checked before the name is looked at: the refusal is the same whether the room exists.
    if (!nameFailures_.allows(session.peer.user(), session.peer.address(), now))
        return fail(session, ErrorCode::RateLimited, "too many failed attempts at room names", op);
    auto& realm = realmOf(session);
    const auto it = realm.rooms.find(request.name);
    if (it == realm.rooms.end())
        return failByName(session, ErrorCode::RoomMissing, "no room of that name", op, now);
    auto& room = *it->second;
    // Closed and full count as failed attempts too, since they also tell that the name exists.
    // Visibility is not checked: a hidden room can be joined by name.
    if (!room.open)
        return failByName(session, ErrorCode::RoomClosed, "the room is closed", op, now);
    if (room.full())
        return failByName(session, ErrorCode::RoomFull, "the room is full", op, now);
    promiseSeat(session, room, false, {}, session.inLobby, now);
}

void RoomService::promiseSeat(RoomSession& session, RoomListing& listing, bool random,
                              const protocol::Properties& expected, bool fromLobby, Time now) {
    // Counted before the session moves, so two joiners cannot both be given the last seat: with
    // maxPlayers 4, seats go from 3 to 4 and changed takes the room out of random join.
    ++listing.seats;
    changed(listing);
    leaveLobby(session, false); // the room's lane says so, before the room's news
    auto* lane = lanes_.at(static_cast<std::size_t>(listing.lane - 1)).get();
    session.peer.moveTo(listing.lane,
                        [lane, &session, seq = listing.createdSeq, random, fromLobby, expected,
                         now] { lane->enter(session, seq, random, fromLobby, expected, now); });
}

void RoomService::entryRefused(RoomSession& session, uint64_t seq, ErrorCode code, bool random,
                               bool fromLobby, const protocol::Properties& expected, Time now) {
    // The promised seat goes back first, which ends the room if it was the last one, so the retry
    // or the lobby list below works from the corrected listing.
    seatFreed(session.peer.version(), seq);
    if (random)
        return joinRandom(session, expected, fromLobby, now); // its listing is up to date now
    failByName(session, code,
               code == ErrorCode::RoomClosed ? "the room is closed" : "no room of that name",
               "join_room", now);
    if (fromLobby)
        returnToLobby(session);
}

RoomListing* RoomService::find(const std::string& version, uint64_t seq) {
    const auto realm = realms_.find(version);
    if (realm == realms_.end())
        return nullptr;
    const auto it = realm->second.byAge.find(seq);
    return it == realm->second.byAge.end() ? nullptr : it->second;
}

void RoomService::seatFreed(const std::string& version, uint64_t seq) {
    auto* listing = find(version, seq);
    if (!listing)
        return;
    // Promised seats count as well: when a lone member leaves while a joiner is on the way, seats
    // go from 2 to 1 and the room stays for the joiner. At 0 nobody is in it or coming.
    if (--listing->seats > 0)
        return changed(*listing);
    remove(*listing);
}

void RoomService::remove(RoomListing& listing) {
    auto& realm = *listing.realm;
    // joinable and byAge hold plain pointers to the listing that rooms owns, so their entries go
    // before it is erased.
    realm.joinable.erase(listing.createdSeq);
    realm.byAge.erase(listing.createdSeq);
    // An earlier true is kept: a name may be freed twice between pushes, first by an announced
    // room and then by an unannounced one, and the lobby must still hear of the removal.
    auto& gone = realm.pending[listing.name];
    gone = gone || listing.announced;
    metrics_.rooms.fetch_sub(1, std::memory_order_relaxed);
    --roomsPerLane_.at(static_cast<std::size_t>(listing.lane - 1));
    auto* lane = lanes_.at(static_cast<std::size_t>(listing.lane - 1)).get();
    post_(listing.lane, [lane, seq = listing.createdSeq] { lane->forget(seq); });
    const std::string name = listing.name;
    realm.rooms.erase(name); // listing is gone from here on
}

void RoomService::roomChanged(const std::string& version, uint64_t seq, bool open, bool visible,
                              const protocol::Properties& props) {
    auto* listing = find(version, seq);
    if (!listing)
        return;
    // Compared before the old values are overwritten. A change to a property outside the lobby
    // keys is stored for random join, which reads props directly, but queues no lobby update.
    const bool shownChanged =
        listing->open != open || listing->visible != visible ||
        shown(listing->props, listing->lobbyKeys) != shown(props, listing->lobbyKeys);
    listing->open = open;
    listing->visible = visible;
    listing->props = props;
    if (shownChanged)
        changed(*listing);
}

// 0 means no such room, which cannot be mistaken for a room's lane because those start at 1.
int RoomService::laneOf(const std::string& version, const std::string& name) const {
    const auto realm = realms_.find(version);
    if (realm == realms_.end())
        return 0;
    const auto it = realm->second.rooms.find(name);
    return it == realm->second.rooms.end() ? 0 : it->second->lane;
}

} // namespace server
