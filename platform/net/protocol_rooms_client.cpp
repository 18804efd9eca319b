/*
 * Drives the matchmaking and room states over a protocol session and mirrors what the server
 * reports. Requests first check state_ through allowed(), then queue a message; joining and
 * leaving a room also move state_ to Joining or Leaving, which blocks further requests until the
 * answer comes. onMessage() applies the answers, updating room_, roomList_ and state_ before it
 * calls listeners, so that they read the new state. Messages from the server are handled inside
 * service(), and onClosed() clears the lobby, the list and the room.
 */
#include "platform/net/protocol_rooms_client.h"

#include <algorithm>

#include "protocol/limits.h"
#include "protocol/property_bytes.h"

namespace net {
namespace {

// Joins the lambdas of onMessage() into one visitor; the using declaration brings in each base's
// operator(), without which the call would be ambiguous.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

/// Whether a room's whole properties keep to the per-value and per-room limits the server holds
/// them to, lobbyKeys being the keys its lobby entry shows.
bool propertiesFit(const Properties& props, const std::set<std::string>& lobbyKeys) {
    if (props.size() > protocol::kMaxPropertyCount)
        return false;
    for (const auto& [key, value] : props) {
        if (key.empty() || key.size() > protocol::kMaxNameBytes)
            return false;
        if (const auto* text = std::get_if<std::string>(&value);
            text && text->size() > protocol::kMaxTextValueBytes)
            return false;
    }
    // The two totals are separate: a room can keep to its own limit and still fail because the
    // keys in lobbyKeys weigh too much.
    return protocol::propertyBytes(props) <= protocol::kMaxRoomPropertyBytes &&
           protocol::lobbyPropertyBytes(props, lobbyKeys) <= protocol::kMaxLobbyPropertyBytes;
}

std::string propertyLimitText() {
    return "properties need names of 1 to " + std::to_string(protocol::kMaxNameBytes) +
           " bytes, texts of at most " + std::to_string(protocol::kMaxTextValueBytes) +
           " bytes, at most " + std::to_string(protocol::kMaxPropertyCount) + " keys of at most " +
           std::to_string(protocol::kMaxRoomPropertyBytes) + " bytes in all, of which the lobby " +
           "shows at most " + std::to_string(protocol::kMaxLobbyPropertyBytes);
}

// An empty optional erases its key: {a:1, b:2} with a=3 and b empty gives {a:3}. Keys that changes
// does not name stay, and erasing an absent key does nothing. props is taken by value, so a caller
// can move its map in or keep the original.
Properties withChanges(Properties props, const protocol::PropertyChanges& changes) {
    for (const auto& [key, value] : changes) {
        if (value)
            props[key] = *value;
        else
            props.erase(key);
    }
    return props;
}

} // namespace

ProtocolRoomsClient::ProtocolRoomsClient(std::unique_ptr<Link> link,
                                         std::shared_ptr<KeepAliveClock> keepAlive)
    : session_(protocol::Service::Rooms, std::move(link), std::move(keepAlive), *this) {}

void ProtocolRoomsClient::connect(const ConnectSettings& settings) {
    if (state_ != ClientState::Disconnected)
        return;
    // Set before the session opens, as onWelcome() ignores a Welcome in any state but Connecting.
    state_ = ClientState::Connecting;
    session_.open(settings);
}

void ProtocolRoomsClient::disconnect() {
    session_.close();
}

// A failed check leaves its text in lastError(), such as "leave_room: not in a room". why is
// copied during the call, so a temporary string may be passed.
bool ProtocolRoomsClient::allowed(std::string_view op, bool inState, std::string_view why) {
    if (inState)
        return true;
    return session_.refuse(std::string(op) + ": " + std::string(why));
}

// Joining, Leaving and InRoom all fail this, which keeps a second join or create from starting
// while one is awaited.
bool ProtocolRoomsClient::canMatchmake() const {
    return state_ == ClientState::Connected || state_ == ClientState::InLobby;
}

bool ProtocolRoomsClient::joinLobby() {
    return allowed("join_lobby", canMatchmake(), "not connected, or in a room") &&
           session_.send(protocol::JoinLobby{});
}

bool ProtocolRoomsClient::leaveLobby() {
    return allowed("leave_lobby", lobby_ && state_ == ClientState::InLobby, "not in the lobby") &&
           session_.send(protocol::LeaveLobby{});
}

bool ProtocolRoomsClient::joinRandomRoom(const Properties& expected) {
    // The || stops at the first failure, so a refused or oversized request leaves state_ alone.
    // Joining is set only once the message is queued; RoomJoined, an Error or a close then ends
    // it.
    if (!allowed("join_random", canMatchmake(), "not connected, or in a room") ||
        !session_.send(protocol::JoinRandom{expected}))
        return false;
    state_ = ClientState::Joining;
    return true;
}

bool ProtocolRoomsClient::createRoom(const std::optional<std::string>& name,
                                     const RoomOptions& options) {
    // The state is checked before the properties, so lastError() names the state when both are
    // wrong.
    if (!allowed("create_room", canMatchmake(), "not connected, or in a room") ||
        !allowed("create_room",
                 propertiesFit(options.customRoomProperties,
                               {options.customRoomPropertiesForLobby.begin(),
                                options.customRoomPropertiesForLobby.end()}),
                 propertyLimitText()) ||
        !session_.send(protocol::CreateRoom{name, options.maxPlayers, options.isOpen,
                                            options.isVisible, options.customRoomProperties,
                                            options.customRoomPropertiesForLobby}))
        return false;
    state_ = ClientState::Joining;
    return true;
}

bool ProtocolRoomsClient::joinRoom(const std::string& name) {
    if (!allowed("join_room", canMatchmake(), "not connected, or in a room") ||
        !session_.send(protocol::JoinRoom{name}))
        return false;
    state_ = ClientState::Joining;
    return true;
}

// room_ keeps its data while Leaving and is cleared when RoomLeft arrives. Room changes that come
// in between are ignored, since onMessage() applies them only in InRoom.
bool ProtocolRoomsClient::leaveRoom() {
    if (!allowed("leave_room", state_ == ClientState::InRoom, "not in a room") ||
        !session_.send(protocol::LeaveRoom{}))
        return false;
    state_ = ClientState::Leaving;
    return true;
}

// The other flag goes as nullopt. room_.open keeps its old value until RoomFlags arrives, so
// roomIsOpen() does not change right after the call.
bool ProtocolRoomsClient::setRoomOpen(bool open) {
    return allowed("set_room_flags", state_ == ClientState::InRoom, "not in a room") &&
           session_.send(protocol::SetRoomFlags{open, std::nullopt});
}

bool ProtocolRoomsClient::setRoomVisible(bool visible) {
    return allowed("set_room_flags", state_ == ClientState::InRoom, "not in a room") &&
           session_.send(protocol::SetRoomFlags{std::nullopt, visible});
}

bool ProtocolRoomsClient::setRoomProperties(const Properties& properties) {
    if (!allowed("set_props", state_ == ClientState::InRoom, "not in a room"))
        return false;
    protocol::PropertyChanges changes;
    for (const auto& [key, value] : properties)
        changes.emplace(key, value);
    // The server weighs the room's properties after the change: so does the check.
    auto weighed = withChanges(room_.weighed, changes);
    if (!allowed("set_props", propertiesFit(weighed, room_.lobbyKeys), propertyLimitText()))
        return false;
    // One change is one message, so that members see it whole: it must fit one frame.
    if (!session_.send(protocol::SetProperties{changes}))
        return false;
    // Stored only once the message is queued, so a refused change leaves no trace. If the room has
    // space for one more key, a first call adding one fills weighed and a second call adding
    // another is refused, even before the server has answered. room_.props waits for
    // PropertiesChanged.
    room_.weighed = std::move(weighed);
    return true;
}

bool ProtocolRoomsClient::raiseEvent(uint8_t code, const EventContent& content,
                                     EventReceivers receivers) {
    return allowed("raise_event", state_ == ClientState::InRoom, "not in a room") &&
           session_.send(protocol::RaiseEvent{code, content, receivers == EventReceivers::All});
}

void ProtocolRoomsClient::setBackgroundTimeout(double seconds) {
    session_.keepAlive().setBackgroundTimeout(seconds);
}

void ProtocolRoomsClient::sendOutgoingCommands() {
    session_.flush();
}

int ProtocolRoomsClient::addEventHandler(EventHandler handler) {
    // Ids rise from 1 and are not reused, so a stale id cannot remove or stand for a newer
    // handler.
    const int id = nextHandlerId_++;
    eventHandlers_.emplace(id, std::move(handler));
    return id;
}

void ProtocolRoomsClient::removeEventHandler(int handlerId) {
    eventHandlers_.erase(handlerId);
}

void ProtocolRoomsClient::service() {
    session_.service();
}

void ProtocolRoomsClient::onWelcome() {
    if (state_ != ClientState::Connecting)
        return;
    state_ = ClientState::Connected;
    listeners_.each([](RoomsListener& l) { l.onConnected(); });
}

// The state is reset before the listeners run, so onDisconnected reads an empty room and may call
// connect() at once. Event handlers and listeners stay registered for the next connection.
void ProtocolRoomsClient::onClosed(DisconnectCause cause, ErrorCode code) {
    state_ = ClientState::Disconnected;
    lobby_ = false;
    room_ = {};
    roomList_.clear();
    roomOrder_.clear();
    listeners_.each([&](RoomsListener& l) { l.onDisconnected(cause, code); });
}

// roomList_ and roomOrder_ run in parallel: the same index must go from both, or later rooms would
// be paired with a neighbour's order. Stopping at the first match is enough, since putRoom() keeps
// names unique.
bool ProtocolRoomsClient::dropRoom(const std::string& name) {
    for (std::size_t i = 0; i < roomList_.size(); ++i) {
        if (roomList_[i].name == name) {
            roomList_.erase(roomList_.begin() + static_cast<std::ptrdiff_t>(i));
            roomOrder_.erase(roomOrder_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void ProtocolRoomsClient::putRoom(const protocol::RoomListEntry& entry) {
    dropRoom(entry.name);
    // After the rooms of the same order: a list without orders keeps the order it came in.
    const auto at = std::upper_bound(roomOrder_.begin(), roomOrder_.end(), entry.order);
    // With orders 10, 20, 20, 30 a new 20 gets index 3, behind its equals. The index is taken
    // before the insert, which can invalidate the iterator, and gives the same place in roomList_.
    const auto index = at - roomOrder_.begin();
    roomOrder_.insert(at, entry.order);
    roomList_.insert(
        roomList_.begin() + index,
        RoomInfo{entry.name, entry.players, entry.maxPlayers, entry.open, entry.props});
}

// The pointer leads into room_.players, so an insert or erase there can leave it dangling; callers
// copy the player before they tell listeners.
const Player* ProtocolRoomsClient::findPlayer(int actor) const {
    for (const auto& p : room_.players)
        if (p.actorNumber == actor)
            return &p;
    return nullptr;
}

// Recomputes the flags from room_.master. It must run after players are added or the master
// changes, as new players go in with the flag false.
void ProtocolRoomsClient::markMaster() {
    for (auto& p : room_.players)
        p.isMasterClient = p.actorNumber == room_.master;
}

void ProtocolRoomsClient::onMessage(const protocol::ServerMessage& message) {
    const bool inRoom = state_ == ClientState::InRoom;
    std::visit(Overloaded{
                   [&](const protocol::Error& e) {
                       if (e.op == "join_random" || e.op == "join_room" || e.op == "create_room") {
                           // Only the answer to a join or create under way counts; applied in
                           // another state, it would wrongly move the client back to Connected or
                           // InLobby.
                           if (state_ != ClientState::Joining)
                               return;
                           // lobby_ stays set during Joining, so a client that started from the
                           // lobby returns to InLobby.
                           state_ = lobby_ ? ClientState::InLobby : ClientState::Connected;
                           if (e.op == "create_room")
                               listeners_.each([&](RoomsListener& l) {
                                   l.onCreateRoomFailed(e.code, e.message);
                               });
                           else
                               listeners_.each([&](RoomsListener& l) {
                                   l.onJoinRoomFailed(e.code, e.message);
                               });
                       }
                   },
                   [&](const protocol::LobbyJoined&) {
                       lobby_ = true;
                       // If LobbyJoined arrives during Joining, state_ stays Joining and lobby_
                       // alone records it; a failed join then leads to InLobby.
                       if (state_ == ClientState::Connected)
                           state_ = ClientState::InLobby;
                       listeners_.each([](RoomsListener& l) { l.onJoinedLobby(); });
                   },
                   [&](const protocol::LobbyLeft&) {
                       lobby_ = false;
                       roomList_.clear();
                       roomOrder_.clear();
                       if (state_ == ClientState::InLobby)
                           state_ = ClientState::Connected;
                       listeners_.each([](RoomsListener& l) { l.onLeftLobby(); });
                   },
                   [&](const protocol::RoomList& list) {
                       if (!lobby_)
                           return;
                       roomList_.clear();
                       roomOrder_.clear();
                       for (const auto& r : list.rooms)
                           putRoom(r);
                       listeners_.each([&](RoomsListener& l) { l.onRoomListUpdate(roomList_); });
                   },
                   [&](const protocol::RoomListChanges& changes) {
                       if (!lobby_)
                           return;
                       // Removals come first, so a name in both parts ends up listed.
                       for (const auto& name : changes.removed)
                           dropRoom(name);
                       for (const auto& r : changes.rooms)
                           putRoom(r);
                       listeners_.each([&](RoomsListener& l) { l.onRoomListUpdate(roomList_); });
                   },
                   [&](const protocol::RoomCreated&) {
                       listeners_.each([](RoomsListener& l) { l.onCreatedRoom(); });
                   },
                   [&](const protocol::RoomJoined& joined) {
                       // Starting from a blank state keeps anything of an earlier room out.
                       // weighed begins equal to props, as no change of ours is in flight yet.
                       room_ = {};
                       room_.name = joined.name;
                       room_.props = joined.props;
                       room_.weighed = joined.props;
                       room_.maxPlayers = joined.maxPlayers;
                       room_.open = joined.open;
                       room_.visible = joined.visible;
                       room_.actor = joined.actor;
                       room_.master = joined.master;
                       room_.lobbyKeys = {joined.lobbyKeys.begin(), joined.lobbyKeys.end()};
                       for (const auto& m : joined.players)
                           room_.players.push_back({m.actor, m.user, m.user, false});
                       markMaster();
                       state_ = ClientState::InRoom;
                       listeners_.each([](RoomsListener& l) { l.onJoinedRoom(); });
                   },
                   [&](const protocol::RoomLeft&) {
                       room_ = {};
                       state_ = ClientState::Connected;
                       // A listener may already join another room from onLeftRoom, which makes
                       // state_ Joining; the check below then holds back onConnected.
                       listeners_.each([](RoomsListener& l) { l.onLeftRoom(); });
                       // Back outside any room, as after connecting.
                       if (state_ == ClientState::Connected)
                           listeners_.each([](RoomsListener& l) { l.onConnected(); });
                   },
                   [&](const protocol::PlayerEntered& entered) {
                       if (!inRoom)
                           return;
                       room_.players.push_back(
                           {entered.player.actor, entered.player.user, entered.player.user, false});
                       markMaster();
                       // Copied after markMaster(), so its flag is right and listeners get no
                       // reference into room_.players.
                       const auto player = room_.players.back();
                       listeners_.each([&](RoomsListener& l) { l.onPlayerEntered(player); });
                   },
                   [&](const protocol::PlayerLeft& left) {
                       if (!inRoom)
                           return;
                       const auto* found = findPlayer(left.actor);
                       if (!found)
                           return;
                       // Copied before the erase, which would leave found dangling.
                       const auto player = *found;
                       std::erase_if(room_.players,
                                     [&](const Player& p) { return p.actorNumber == left.actor; });
                       listeners_.each([&](RoomsListener& l) { l.onPlayerLeft(player); });
                   },
                   [&](const protocol::MasterSwitched& switched) {
                       if (!inRoom)
                           return;
                       // The number is kept even when no such player is listed: listeners are not
                       // told then, but a later PlayerEntered for that actor gets its flag from
                       // markMaster().
                       room_.master = switched.actor;
                       markMaster();
                       const auto* master = findPlayer(switched.actor);
                       if (!master)
                           return;
                       const auto player = *master;
                       listeners_.each([&](RoomsListener& l) { l.onMasterClientSwitched(player); });
                   },
                   [&](const protocol::PropertiesChanged& changed) {
                       if (!inRoom)
                           return;
                       room_.props = withChanges(std::move(room_.props), changed.props);
                       room_.weighed = withChanges(std::move(room_.weighed), changed.props);
                       // Listeners get only the keys that were set: a=3 with b removed gives
                       // {a:3}, and b shows as removed only by its absence from roomProperties().
                       Properties set;
                       for (const auto& [key, value] : changed.props)
                           if (value)
                               set.emplace(key, *value);
                       listeners_.each([&](RoomsListener& l) { l.onRoomPropertiesChanged(set); });
                   },
                   [&](const protocol::RoomFlags& flags) {
                       if (!inRoom)
                           return;
                       room_.open = flags.open;
                       room_.visible = flags.visible;
                   },
                   [&](const protocol::Event& event) {
                       if (!inRoom)
                           return;
                       listeners_.each([&](RoomsListener& l) {
                           l.onEvent(event.code, event.content, event.sender);
                       });
                       // A handler may add or remove handlers while it runs, so the loop walks a
                       // copy. The count() test skips one that an earlier handler removed, and one
                       // added now first runs at the next event.
                       const auto handlers = eventHandlers_;
                       for (const auto& [id, handler] : handlers)
                           if (eventHandlers_.count(id))
                               handler(event.code, event.content, event.sender);
                   },
                   [&](const auto&) {}, // chat messages never come on a rooms connection
               },
               message);
}

} // namespace net
