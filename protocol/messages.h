#pragma once
// The wire protocol between the client bindings and marbolt-server.
//
// A frame (one WebSocket text message, or one message of the in-memory network) holds one or
// more JSON objects separated by '\n'; the sender may batch. A client's frame is at most
// kMaxFrameBytes (protocol/limits.h, with the other sizes both ends check). Every object has
// "op", the operation name, and the fields listed below in this order; a field marked "opt" may
// be absent.
// Values: text is a JSON string, int a JSON integer, bool true/false. A property value is an
// int32 or a text; an event content is absent (nothing), an int32 or a text.
//
// Compatibility: new optional fields and new operations may be added; a field's meaning and an
// op's name never change. Unknown fields are ignored, unknown operations are an error.
//
// A connection serves one service, chosen by its first message, "hello". Every other message
// before a successful hello is refused and the connection closed.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/error_code.h"

namespace protocol {

/// Room property value: a 32-bit integer or a text.
using PropertyValue = std::variant<int32_t, std::string>;
/// Room properties by key.
using Properties = std::map<std::string, PropertyValue>;
/// A property change: a value to set, or nullopt to remove the key (JSON null).
using PropertyChanges = std::map<std::string, std::optional<PropertyValue>>;
/// Event content: nothing, a 32-bit integer or a text.
using EventContent = std::variant<std::monostate, int32_t, std::string>;

/// Which service a connection talks to, by its name on the wire: "rooms", "chat", or any other
/// service a server offers (1 to 16 of a-z, 0-9 and '-'). A server refuses a name it does not
/// serve; the coder only checks the shape, so a new service needs no new coder.
class Service {
public:
    static constexpr std::size_t kMaxNameBytes = 16;
    static const Service Rooms;
    static const Service Chat;

    /// The name must have the shape above (see isValidName); longer names are cut.
    constexpr explicit Service(std::string_view name) {
        for (size_ = 0; size_ < name.size() && size_ < kMaxNameBytes; ++size_)
            name_[size_] = name[size_];
    }
    constexpr std::string_view name() const { return {name_, size_}; }
    constexpr bool operator==(const Service& other) const { return name() == other.name(); }
    constexpr bool operator<(const Service& other) const { return name() < other.name(); }

    static constexpr bool isValidName(std::string_view name) {
        if (name.empty() || name.size() > kMaxNameBytes)
            return false;
        for (const char c : name)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
                return false;
        return true;
    }

private:
    char name_[kMaxNameBytes] = {};
    std::size_t size_ = 0;
};
inline constexpr Service Service::Rooms{"rooms"};
inline constexpr Service Service::Chat{"chat"};

// ---- client to server ------------------------------------------------------------------------

/// "hello": service (text: "rooms", "chat", ...), user (text), token (text), version (text).
/// Must be the first message; answered by "welcome" or a fatal "error".
struct Hello {
    Service service = Service::Rooms;
    std::string user;
    std::string token;
    std::string version;
};
/// "ping": no fields. Keeps the connection alive; answered by "pong".
struct Ping {};
/// "join_lobby": no fields. Answered by "lobby_joined" then "room_list"; "room_list_changes"
/// follow while in the lobby.
struct JoinLobby {};
/// "leave_lobby": no fields. Answered by "lobby_left".
struct LeaveLobby {};
/// "join_random": expected (object of property values). Joins the open, visible room with a
/// free place whose properties contain every expected pair, the oldest first; else error NoMatch.
struct JoinRandom {
    Properties expected;
};
/// "create_room": name (opt text), max_players (int, 0 = no limit), open (bool), visible (bool),
/// props (object), lobby_keys (array of text). Answered by "room_created" then "room_joined", or
/// error NameTaken, or RateLimited after too many failed attempts at names, or BadField when the
/// properties weigh more than kMaxRoomPropertyBytes or the lobby-exposed ones more than
/// kMaxLobbyPropertyBytes (protocol/limits.h).
struct CreateRoom {
    std::optional<std::string> name;
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    Properties props;
    std::vector<std::string> lobbyKeys;
};
/// "join_room": name (text). Answered by "room_joined" or error RoomMissing/RoomFull/RoomClosed,
/// or RateLimited after too many failed attempts at names.
struct JoinRoom {
    std::string name;
};
/// "leave_room": no fields. Answered by "room_left".
struct LeaveRoom {};
/// "set_room_flags": open (opt bool), visible (opt bool). Members only; all get "room_flags".
struct SetRoomFlags {
    std::optional<bool> open;
    std::optional<bool> visible;
};
/// "set_props": props (object; a null value removes the key). Members only; all get
/// "props_changed". One change is one message, applied whole: it must fit one frame, so the
/// room's properties (up to kMaxRoomPropertyBytes) may be set over several changes. A change that
/// would take the room past kMaxRoomPropertyBytes or kMaxLobbyPropertyBytes is refused whole
/// (BadField).
struct SetProperties {
    PropertyChanges props;
};
/// "raise_event": code (int 0..255), content (opt int32 or text), to ("others" | "all").
/// Receivers get "event" with the sender's actor number stamped by the server.
struct RaiseEvent {
    uint8_t code = 0;
    EventContent content;
    bool toAll = false;
};
/// "subscribe": channels (array of text). Answered by "subscribed".
struct Subscribe {
    std::vector<std::string> channels;
};
/// "set_status": status (int 0..6), message (opt text). Friends watching us get "status".
struct SetStatus {
    int status = 0;
    std::string message;
};
/// "add_friends": users (array of text). Each friend's current status comes at once as "status".
struct AddFriends {
    std::vector<std::string> users;
};
/// "remove_friends": users (array of text). No more "status" for them.
struct RemoveFriends {
    std::vector<std::string> users;
};
/// "private_message": to (text), message (text). Delivered as "private_message" to the
/// receiver's connections and the sender's own; nothing when the receiver is offline.
struct SendPrivateMessage {
    std::string to;
    std::string message;
};

/// Any message a client sends.
using ClientMessage =
    std::variant<Hello, Ping, JoinLobby, LeaveLobby, JoinRandom, CreateRoom, JoinRoom, LeaveRoom,
                 SetRoomFlags, SetProperties, RaiseEvent, Subscribe, SetStatus, AddFriends,
                 RemoveFriends, SendPrivateMessage>;

// ---- server to client ------------------------------------------------------------------------

/// "welcome": user (text, the identity the server accepted).
struct Welcome {
    std::string user;
};
/// "pong": no fields.
struct Pong {};
/// "error": code (int, ErrorCode), message (text), request (text, the refused operation or ""),
/// fatal (bool, the server closes the connection after it).
struct Error {
    ErrorCode code = ErrorCode::None;
    std::string message;
    std::string op;
    bool fatal = false;
};
/// "lobby_joined": no fields.
struct LobbyJoined {};
/// "lobby_left": no fields.
struct LobbyLeft {};
/// One room of "room_list" and "room_list_changes": name, players (int), max_players (int),
/// open (bool), props (the lobby-exposed keys only), order (opt int, the room's place: a list is
/// sorted by it, ascending; absent is 0).
struct RoomListEntry {
    std::string name;
    int players = 0;
    int maxPlayers = 0;
    bool open = true;
    Properties props;
    int64_t order = 0;
};
/// "room_list": rooms (array of entries, by order). The whole list of visible rooms, sent once on
/// joining the lobby; "room_list_changes" keep it current from then on.
struct RoomList {
    std::vector<RoomListEntry> rooms;
};
/// "room_list_changes": rooms (array of entries, each added or changed room whole), removed
/// (array of text, names of rooms gone from the list). What changed in the lobby's list since the
/// last list or changes, sent to lobby members at most every 100 ms. Applied by first dropping
/// the removed names, then putting each entry in place of the room of its name (or adding it) at
/// its order; a removed name that is not listed is ignored.
struct RoomListChanges {
    std::vector<RoomListEntry> rooms;
    std::vector<std::string> removed;
};
/// "room_created": name (text). Followed by "room_joined".
struct RoomCreated {
    std::string name;
};
/// One member of "room_joined": actor (int), user (text).
struct Member {
    int actor = 0;
    std::string user;
};
/// "room_joined": name (text), actor (int, ours), master (int), max_players (int), open (bool),
/// visible (bool), props (object), players (array of members, by actor number), lobby_keys (opt
/// array of text, the keys the lobby shows; absent is none).
struct RoomJoined {
    std::string name;
    int actor = 0;
    int master = 0;
    int maxPlayers = 0;
    bool open = true;
    bool visible = true;
    Properties props;
    std::vector<Member> players;
    std::vector<std::string> lobbyKeys;
};
/// "room_left": no fields.
struct RoomLeft {};
/// "player_entered": actor (int), user (text).
struct PlayerEntered {
    Member player;
};
/// "player_left": actor (int).
struct PlayerLeft {
    int actor = 0;
};
/// "master_switched": actor (int, the new master).
struct MasterSwitched {
    int actor = 0;
};
/// "props_changed": props (object; a null value is a removed key).
struct PropertiesChanged {
    PropertyChanges props;
};
/// "room_flags": open (bool), visible (bool).
struct RoomFlags {
    bool open = true;
    bool visible = true;
};
/// "event": code (int), sender (int, actor number), content (opt int32 or text).
struct Event {
    uint8_t code = 0;
    int sender = 0;
    EventContent content;
};
/// "subscribed": channels (array of text).
struct Subscribed {
    std::vector<std::string> channels;
};
/// "status": user (text), status (int), message (text).
struct StatusUpdate {
    std::string user;
    int status = 0;
    std::string message;
};
/// "private_message": sender (text, stamped by the server), channel (text), message (text).
struct PrivateMessage {
    std::string sender;
    std::string channel;
    std::string message;
};

/// Any message the server sends.
using ServerMessage =
    std::variant<Welcome, Pong, Error, LobbyJoined, LobbyLeft, RoomList, RoomListChanges,
                 RoomCreated, RoomJoined, RoomLeft, PlayerEntered, PlayerLeft, MasterSwitched,
                 PropertiesChanged, RoomFlags, Event, Subscribed, StatusUpdate, PrivateMessage>;

// ---- coding ----------------------------------------------------------------------------------

/// A message that could not be decoded, with the op name when it was readable.
struct DecodeError {
    ErrorCode code = ErrorCode::MalformedFrame;
    std::string message;
    std::string op;
};

template <typename Message> using Decoded = std::variant<Message, DecodeError>;

/// One JSON object, no trailing newline.
std::string encode(const ClientMessage& message);
std::string encode(const ServerMessage& message);

/// A room list entry encoded alone, for a server that keeps each room's entry ready.
std::string encodeEntry(const RoomListEntry& entry);
/// The same text as encode() of a RoomList or RoomListChanges holding these entries, from
/// entries encoded by encodeEntry: a list of many rooms is joined, not built again.
std::string encodeRoomList(const std::vector<std::string_view>& encodedEntries);
std::string encodeRoomListChanges(const std::vector<std::string_view>& encodedEntries,
                                  const std::vector<std::string>& removed);

/// Decodes one object (one line of a frame).
Decoded<ClientMessage> decodeClientMessage(std::string_view text);
Decoded<ServerMessage> decodeServerMessage(std::string_view text);

/// Calls fn for every non-empty line of a frame.
template <typename Fn> void forEachLine(std::string_view frame, Fn&& fn) {
    while (!frame.empty()) {
        const auto end = frame.find('\n');
        const auto line = frame.substr(0, end);
        if (!line.empty())
            fn(line);
        if (end == std::string_view::npos)
            break;
        frame.remove_prefix(end + 1);
    }
}

/// The op name of a message, as on the wire.
std::string_view opName(const ClientMessage& message);

} // namespace protocol
