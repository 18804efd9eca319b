/*
 * Turns client and server messages into JSON text and back. Encoding first tries a direct writer
 * for the hot messages and a fixed text for ping and pong, then falls back to building a JSON tree
 * and dumping it. Decoding mirrors this: a compare with the fixed text, a flat read, then a full
 * parse whose "op" picks a decoder from a table. The short paths must agree with the full one in
 * bytes and in meaning, and they give up with nullopt, never with an error, so that only the full
 * path reports what is wrong.
 */
#include "protocol/messages.h"

#include <functional>
#include <unordered_map>

#include "protocol/flat_object.h"
#include "protocol/json_fields.h"

namespace protocol {
namespace {

using nlohmann::json;
using namespace detail;

// Joins several lambdas into one visitor by inheriting their call operators. The visitors below
// have no catch-all lambda, so a new message type in a variant does not compile until it gets its
// own case.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Deduction guide that lets the lambdas be passed in braces without spelling their types.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Starts a message with its kind. Setting "op" first does not put it first in the output, because
// the library's objects keep keys sorted: a raise_event still begins with "code".
json object(const char* op) {
    json out = json::object();
    out["op"] = op;
    return out;
}

std::string dump(const json& value) {
    // Replace invalid UTF-8 instead of throwing: a text from a player never breaks a frame.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// ---- client messages -------------------------------------------------------------------------

json toJson(const ClientMessage& message) {
    // Each key written here is read by the entry of the same "op" in clientDecoders, so a renamed
    // key or op has to change in both.
    return std::visit(Overloaded{
                          [](const Hello& m) {
                              auto o = object("hello");
                              o["service"] = std::string(m.service.name());
                              o["user"] = m.user;
                              o["token"] = m.token;
                              o["version"] = m.version;
                              return o;
                          },
                          [](const Ping&) { return object("ping"); },
                          [](const JoinLobby&) { return object("join_lobby"); },
                          [](const LeaveLobby&) { return object("leave_lobby"); },
                          [](const JoinRandom& m) {
                              auto o = object("join_random");
                              // The qualifier is needed: an unqualified toJson finds the message
                              // overload of this unnamed namespace first, which hides the ones in
                              // detail.
                              o["expected"] = detail::toJson(m.expected);
                              return o;
                          },
                          [](const CreateRoom& m) {
                              auto o = object("create_room");
                              if (m.name)
                                  o["name"] = *m.name;
                              // Written whatever its value; the decoder takes only 0 to 255 and
                              // refuses the message otherwise.
                              o["max_players"] = m.maxPlayers;
                              o["open"] = m.open;
                              o["visible"] = m.visible;
                              o["props"] = detail::toJson(m.props);
                              o["lobby_keys"] = m.lobbyKeys;
                              return o;
                          },
                          [](const JoinRoom& m) {
                              auto o = object("join_room");
                              o["name"] = m.name;
                              return o;
                          },
                          [](const LeaveRoom&) { return object("leave_room"); },
                          [](const SetRoomFlags& m) {
                              auto o = object("set_room_flags");
                              // An unset flag is left out rather than sent as null or false, so
                              // the receiver can tell "not given" from "false".
                              if (m.open)
                                  o["open"] = *m.open;
                              if (m.visible)
                                  o["visible"] = *m.visible;
                              return o;
                          },
                          [](const SetProperties& m) {
                              auto o = object("set_props");
                              o["props"] = detail::toJson(m.props);
                              return o;
                          },
                          [](const RaiseEvent& m) {
                              auto o = object("raise_event");
                              o["code"] = m.code;
                              putContent(o, m.content);
                              // The flag travels as a word, and the decoder accepts just these
                              // two.
                              o["to"] = m.toAll ? "all" : "others";
                              return o;
                          },
                          [](const Subscribe& m) {
                              auto o = object("subscribe");
                              o["channels"] = m.channels;
                              return o;
                          },
                          [](const SetStatus& m) {
                              auto o = object("set_status");
                              o["status"] = m.status;
                              // An empty message is left out to save bytes; the decoder puts the
                              // empty text back.
                              if (!m.message.empty())
                                  o["message"] = m.message;
                              return o;
                          },
                          [](const AddFriends& m) {
                              auto o = object("add_friends");
                              o["users"] = m.users;
                              return o;
                          },
                          [](const RemoveFriends& m) {
                              auto o = object("remove_friends");
                              o["users"] = m.users;
                              return o;
                          },
                          [](const SendPrivateMessage& m) {
                              auto o = object("private_message");
                              o["to"] = m.to;
                              o["message"] = m.message;
                              return o;
                          },
                      },
                      message);
}

using ClientDecoder = std::function<ClientMessage(const json&)>;

// Maps each "op" to the function that reads its fields. The table is built on the first call,
// which the language makes thread-safe for a local static, and is const afterwards. Decoders look
// only at the keys they know, so extra keys in a message are ignored. They report problems by
// throwing FieldError, which decodeWith catches.
const std::unordered_map<std::string, ClientDecoder>& clientDecoders() {
    static const std::unordered_map<std::string, ClientDecoder> decoders = {
        {"hello",
         [](const json& o) -> ClientMessage {
             Hello m;
             const auto service = requireString(o, "service");
             // The name is checked before a Service is built from it, so a bad name becomes a
             // field error for the peer.
             if (!Service::isValidName(service))
                 throw FieldError{"field 'service' must be a service name"};
             m.service = Service(service);
             // Fields are read one after another and the first bad one throws, so a message with
             // several faults is answered with the first one only.
             m.user = requireString(o, "user");
             m.token = requireString(o, "token");
             m.version = requireString(o, "version");
             return m;
         }},
        {"ping", [](const json&) -> ClientMessage { return Ping{}; }},
        {"join_lobby", [](const json&) -> ClientMessage { return JoinLobby{}; }},
        {"leave_lobby", [](const json&) -> ClientMessage { return LeaveLobby{}; }},
        {"join_random",
         [](const json& o) -> ClientMessage {
             // An empty "expected" object is accepted, but the key itself must be there.
             return JoinRandom{requireProperties(o, "expected")};
         }},
        {"create_room",
         [](const json& o) -> ClientMessage {
             CreateRoom m;
             m.name = optionalString(o, "name");
             // The range check makes the narrowing cast lossless.
             m.maxPlayers = static_cast<int>(requireInteger(o, "max_players", 0, 255));
             m.open = requireBool(o, "open");
             m.visible = requireBool(o, "visible");
             m.props = requireProperties(o, "props");
             m.lobbyKeys = requireStrings(o, "lobby_keys");
             return m;
         }},
        {"join_room",
         [](const json& o) -> ClientMessage { return JoinRoom{requireString(o, "name")}; }},
        {"leave_room", [](const json&) -> ClientMessage { return LeaveRoom{}; }},
        {"set_room_flags",
         [](const json& o) -> ClientMessage {
             // Either flag may be absent or null, even both; a message that changes nothing still
             // decodes.
             return SetRoomFlags{optionalBool(o, "open"), optionalBool(o, "visible")};
         }},
        {"set_props",
         [](const json& o) -> ClientMessage { return SetProperties{requireChanges(o, "props")}; }},
        {"raise_event",
         [](const json& o) -> ClientMessage {
             RaiseEvent m;
             // 0 to 255 is the full range of uint8_t, so 256 is refused here instead of wrapping
             // to 0.
             m.code = static_cast<uint8_t>(requireInteger(o, "code", 0, 255));
             m.content = optionalContent(o, "content");
             const auto to = requireString(o, "to");
             // The word "others" leaves toAll at its default; a third word is an error rather than
             // being read as one of the two.
             if (to == "all")
                 m.toAll = true;
             else if (to != "others")
                 throw FieldError{"field 'to' must be \"others\" or \"all\""};
             return m;
         }},
        {"subscribe",
         [](const json& o) -> ClientMessage { return Subscribe{requireStrings(o, "channels")}; }},
        {"set_status",
         [](const json& o) -> ClientMessage {
             SetStatus m;
             // The accepted range is 0 to 6, the same as in the server's "status" message, so a
             // wider range has to be set in both tables.
             m.status = static_cast<int>(requireInteger(o, "status", 0, 6));
             m.message = optionalString(o, "message").value_or("");
             return m;
         }},
        {"add_friends",
         [](const json& o) -> ClientMessage { return AddFriends{requireStrings(o, "users")}; }},
        {"remove_friends",
         [](const json& o) -> ClientMessage { return RemoveFriends{requireStrings(o, "users")}; }},
        {"private_message",
         [](const json& o) -> ClientMessage {
             // Braced initialisation evaluates left to right, so when both fields are bad the
             // error names "to".
             return SendPrivateMessage{requireString(o, "to"), requireString(o, "message")};
         }},
    };
    return decoders;
}

// ---- server messages -------------------------------------------------------------------------

json memberJson(const Member& m) {
    // Used for the players inside room_joined; player_entered writes the same two keys straight
    // into the message, and memberFrom reads both forms.
    json o = json::object();
    o["actor"] = m.actor;
    o["user"] = m.user;
    return o;
}

// Also called with a whole player_entered message, which works because the extra "op" key is not
// looked at. Actor numbers start at 1, so 0 is refused.
Member memberFrom(const json& o) {
    if (!o.is_object())
        throw FieldError{"a member must be an object"};
    return Member{static_cast<int>(requireInteger(o, "actor", 1, INT32_MAX)),
                  requireString(o, "user")};
}

// One room of a list. encodeEntry dumps this same object, which is what keeps lists joined from
// encoded entries equal to those encode() writes.
json entryJson(const RoomListEntry& r) {
    json e = json::object();
    e["name"] = r.name;
    e["players"] = r.players;
    e["max_players"] = r.maxPlayers;
    e["open"] = r.open;
    e["props"] = detail::toJson(r.props);
    e["order"] = r.order;
    return e;
}

json entriesJson(const std::vector<RoomListEntry>& entries) {
    // Starting from an array makes an empty list come out as [] and not as null, which
    // requireEntries would refuse.
    auto out = json::array();
    for (const auto& r : entries)
        out.push_back(entryJson(r));
    return out;
}

// Reads what entryJson writes. Every field but "order" is required.
RoomListEntry entryFrom(const json& r) {
    if (!r.is_object())
        throw FieldError{"a room must be an object"};
    RoomListEntry e;
    e.name = requireString(r, "name");
    e.players = static_cast<int>(requireInteger(r, "players", 0, INT32_MAX));
    e.maxPlayers = static_cast<int>(requireInteger(r, "max_players", 0, INT32_MAX));
    e.open = requireBool(r, "open");
    e.props = requireProperties(r, "props");
    // A room without "order" keeps the default of RoomListEntry. An explicit null is found by this
    // test and then refused by requireInteger, so here null and absent differ.
    if (find(r, "order"))
        e.order = requireInteger(r, "order", 0, INT64_MAX);
    return e;
}

// One bad room refuses the whole list, since the FieldError from entryFrom is not caught here.
std::vector<RoomListEntry> requireEntries(const json& o, const char* key) {
    const auto* rooms = find(o, key);
    if (!rooms || !rooms->is_array())
        throw FieldError{std::string("field '") + key + "' must be a list"};
    std::vector<RoomListEntry> out;
    out.reserve(rooms->size());
    for (const auto& r : *rooms)
        out.push_back(entryFrom(r));
    return out;
}

/// Joins encoded items into a JSON array.
void appendArray(std::string& out, const std::vector<std::string_view>& items) {
    // The items are copied in as they are, so each must already be complete, valid JSON. Two items
    // {"a":1} and {"b":2} give [{"a":1},{"b":2}], and no items give [].
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma goes before each item but the first, so none is left trailing.
        if (i)
            out += ',';
        out += items[i];
    }
    out += ']';
}

json toJson(const ServerMessage& message) {
    // The counterpart of serverDecoders; the keys and op names have to match there.
    return std::visit(Overloaded{
                          [](const Welcome& m) {
                              auto o = object("welcome");
                              o["user"] = m.user;
                              return o;
                          },
                          [](const Pong&) { return object("pong"); },
                          [](const Error& m) {
                              auto o = object("error");
                              // The enum travels as its number, so the numbers of ErrorCode are
                              // part of the wire format and must not be reassigned.
                              o["code"] = static_cast<int>(m.code);
                              o["message"] = m.message;
                              // The refused operation goes under "request" because "op" already
                              // holds the kind of this message.
                              o["request"] = m.op;
                              o["fatal"] = m.fatal;
                              return o;
                          },
                          [](const LobbyJoined&) { return object("lobby_joined"); },
                          [](const LobbyLeft&) { return object("lobby_left"); },
                          [](const RoomList& m) {
                              auto o = object("room_list");
                              o["rooms"] = entriesJson(m.rooms);
                              return o;
                          },
                          [](const RoomListChanges& m) {
                              auto o = object("room_list_changes");
                              o["rooms"] = entriesJson(m.rooms);
                              // Names of rooms, as plain texts; encodeRoomListChanges writes the
                              // same list by hand under the same key.
                              o["removed"] = m.removed;
                              return o;
                          },
                          [](const RoomCreated& m) {
                              auto o = object("room_created");
                              o["name"] = m.name;
                              return o;
                          },
                          [](const RoomJoined& m) {
                              auto o = object("room_joined");
                              o["name"] = m.name;
                              o["actor"] = m.actor;
                              o["master"] = m.master;
                              o["max_players"] = m.maxPlayers;
                              o["open"] = m.open;
                              o["visible"] = m.visible;
                              o["props"] = detail::toJson(m.props);
                              auto players = json::array();
                              for (const auto& p : m.players)
                                  players.push_back(memberJson(p));
                              // Moved so that a room with many players does not copy the array.
                              o["players"] = std::move(players);
                              // An empty list is left out, and the decoder then leaves lobbyKeys
                              // empty, so the round trip is the same.
                              if (!m.lobbyKeys.empty())
                                  o["lobby_keys"] = m.lobbyKeys;
                              return o;
                          },
                          [](const RoomLeft&) { return object("room_left"); },
                          [](const PlayerEntered& m) {
                              auto o = object("player_entered");
                              // The player's fields lie directly in the message instead of in a
                              // nested object; the decoder hands the whole message to memberFrom.
                              o["actor"] = m.player.actor;
                              o["user"] = m.player.user;
                              return o;
                          },
                          [](const PlayerLeft& m) {
                              auto o = object("player_left");
                              o["actor"] = m.actor;
                              return o;
                          },
                          [](const MasterSwitched& m) {
                              auto o = object("master_switched");
                              o["actor"] = m.actor;
                              return o;
                          },
                          [](const PropertiesChanged& m) {
                              auto o = object("props_changed");
                              // A property without a value appears here as null, while one that
                              // did not change should not be in the set at all.
                              o["props"] = detail::toJson(m.props);
                              return o;
                          },
                          [](const RoomFlags& m) {
                              auto o = object("room_flags");
                              o["open"] = m.open;
                              o["visible"] = m.visible;
                              return o;
                          },
                          [](const Event& m) {
                              auto o = object("event");
                              o["code"] = m.code;
                              o["sender"] = m.sender;
                              // Adds nothing for empty content, as the direct writer does, so both
                              // forms of an event agree.
                              putContent(o, m.content);
                              return o;
                          },
                          [](const Subscribed& m) {
                              auto o = object("subscribed");
                              o["channels"] = m.channels;
                              return o;
                          },
                          [](const StatusUpdate& m) {
                              auto o = object("status");
                              o["user"] = m.user;
                              o["status"] = m.status;
                              // Written even when empty, unlike in set_status; the decoder accepts
                              // both.
                              o["message"] = m.message;
                              return o;
                          },
                          [](const PrivateMessage& m) {
                              auto o = object("private_message");
                              o["sender"] = m.sender;
                              o["channel"] = m.channel;
                              o["message"] = m.message;
                              return o;
                          },
                      },
                      message);
}

using ServerDecoder = std::function<ServerMessage(const json&)>;

// The same scheme as clientDecoders, for messages from the server. "private_message" is in both
// tables with different fields, which is one reason the two directions cannot share a table.
const std::unordered_map<std::string, ServerDecoder>& serverDecoders() {
    static const std::unordered_map<std::string, ServerDecoder> decoders = {
        {"welcome",
         [](const json& o) -> ServerMessage { return Welcome{requireString(o, "user")}; }},
        {"pong", [](const json&) -> ServerMessage { return Pong{}; }},
        {"error",
         [](const json& o) -> ServerMessage {
             Error m;
             // Only the range is checked, so a number with no named ErrorCode is passed on as it
             // is and a switch over the code needs a default.
             m.code = static_cast<ErrorCode>(requireInteger(o, "code", 0, INT32_MAX));
             m.message = requireString(o, "message");
             // "request" and "fatal" may be missing or null; the error then counts as not fatal
             // and names no operation.
             m.op = optionalString(o, "request").value_or("");
             m.fatal = optionalBool(o, "fatal").value_or(false);
             return m;
         }},
        {"lobby_joined", [](const json&) -> ServerMessage { return LobbyJoined{}; }},
        {"lobby_left", [](const json&) -> ServerMessage { return LobbyLeft{}; }},
        {"room_list",
         [](const json& o) -> ServerMessage { return RoomList{requireEntries(o, "rooms")}; }},
        {"room_list_changes",
         [](const json& o) -> ServerMessage {
             // Both lists are required, even when one of them is empty.
             return RoomListChanges{requireEntries(o, "rooms"), requireStrings(o, "removed")};
         }},
        {"room_created",
         [](const json& o) -> ServerMessage { return RoomCreated{requireString(o, "name")}; }},
        {"room_joined",
         [](const json& o) -> ServerMessage {
             RoomJoined m;
             m.name = requireString(o, "name");
             // Actor and master must be at least 1, so a joined room without a master cannot be
             // expressed in this message.
             m.actor = static_cast<int>(requireInteger(o, "actor", 1, INT32_MAX));
             m.master = static_cast<int>(requireInteger(o, "master", 1, INT32_MAX));
             m.maxPlayers = static_cast<int>(requireInteger(o, "max_players", 0, INT32_MAX));
             m.open = requireBool(o, "open");
             m.visible = requireBool(o, "visible");
             m.props = requireProperties(o, "props");
             const auto* players = find(o, "players");
             // An empty list of players is accepted; only a missing key or another type is
             // refused.
             if (!players || !players->is_array())
                 throw FieldError{"field 'players' must be a list"};
             for (const auto& p : *players)
                 m.players.push_back(memberFrom(p));
             // As with "order", only absence is allowed: null is found here and refused by
             // requireStrings.
             if (find(o, "lobby_keys"))
                 m.lobbyKeys = requireStrings(o, "lobby_keys");
             return m;
         }},
        {"room_left", [](const json&) -> ServerMessage { return RoomLeft{}; }},
        {"player_entered",
         [](const json& o) -> ServerMessage { return PlayerEntered{memberFrom(o)}; }},
        {"player_left",
         [](const json& o) -> ServerMessage {
             return PlayerLeft{static_cast<int>(requireInteger(o, "actor", 1, INT32_MAX))};
         }},
        {"master_switched",
         [](const json& o) -> ServerMessage {
             return MasterSwitched{static_cast<int>(requireInteger(o, "actor", 1, INT32_MAX))};
         }},
        {"props_changed",
         [](const json& o) -> ServerMessage {
             // Uses requireChanges rather than requireProperties, because here null is a legal
             // value.
             return PropertiesChanged{requireChanges(o, "props")};
         }},
        {"room_flags",
         [](const json& o) -> ServerMessage {
             return RoomFlags{requireBool(o, "open"), requireBool(o, "visible")};
         }},
        {"event",
         [](const json& o) -> ServerMessage {
             Event m;
             m.code = static_cast<uint8_t>(requireInteger(o, "code", 0, 255));
             // Unlike actor numbers elsewhere, the sender may be 0. decodePlainEvent uses the same
             // range and has to follow any change here.
             m.sender = static_cast<int>(requireInteger(o, "sender", 0, INT32_MAX));
             m.content = optionalContent(o, "content");
             return m;
         }},
        {"subscribed",
         [](const json& o) -> ServerMessage { return Subscribed{requireStrings(o, "channels")}; }},
        {"status",
         [](const json& o) -> ServerMessage {
             return StatusUpdate{requireString(o, "user"),
                                 static_cast<int>(requireInteger(o, "status", 0, 6)),
                                 optionalString(o, "message").value_or("")};
         }},
        {"private_message",
         [](const json& o) -> ServerMessage {
             return PrivateMessage{requireString(o, "sender"), requireString(o, "channel"),
                                   requireString(o, "message")};
         }},
    };
    return decoders;
}

// The full decoding path for both directions. Failures are returned and not thrown: text that is
// not a JSON object or has no "op" text is a MalformedFrame, an "op" without a table entry is an
// UnknownOperation, and a FieldError from the decoder becomes a BadField.
template <typename Message, typename Decoders>
Decoded<Message> decodeWith(std::string_view text, const Decoders& decoders) {
    // The last argument turns parse exceptions off; bad JSON then gives a discarded value, tested
    // next. The whole text must be one JSON value, so anything but whitespace after the object
    // also fails.
    json value = json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return DecodeError{ErrorCode::MalformedFrame, "a message must be a JSON object", ""};
    const auto op = value.find("op");
    if (op == value.end() || !op->is_string())
        return DecodeError{ErrorCode::MalformedFrame, "a message needs an 'op' text", ""};
    // A reference into the parsed tree, so it holds only as long as value does. The returns below
    // copy it into the error.
    const auto& name = op->get_ref<const std::string&>();
    const auto decoder = decoders.find(name);
    // The name comes from the peer and may be very long, so the error carries at most its first 32
    // bytes: a 5000-byte "op" is cut to 32.
    if (decoder == decoders.end())
        return DecodeError{ErrorCode::UnknownOperation, "unknown operation", name.substr(0, 32)};
    // Only FieldError is turned into a result; other exceptions, such as a failed allocation, pass
    // through to the caller.
    try {
        return decoder->second(value);
    } catch (const FieldError& e) {
        return DecodeError{ErrorCode::BadField, e.message, name};
    }
}

// ---- the relay's hot messages, without a tree ---------------------------------------------
// Keys in the order the full coder writes them (sorted); anything not plain goes to it.

bool appendPlainContent(std::string& out, const EventContent& content) {
    // Empty content is a success with nothing written, the same as putContent leaving the key out.
    if (std::holds_alternative<std::monostate>(content))
        return true;
    if (const auto* number = std::get_if<int32_t>(&content)) {
        out += R"(,"content":)";
        appendInteger(out, *number);
        return true;
    }
    const auto& text = std::get<std::string>(content);
    // Tested before anything is appended. A text with a quote, a backslash or a non-ASCII byte
    // needs the full coder.
    if (!isPlainText(text))
        return false;
    out += R"(,"content":)";
    appendPlainText(out, text);
    return true;
}

/// The start both event kinds share: code and content; nullopt when the content is not plain.
std::optional<std::string> plainCodeAndContent(int32_t code, const EventContent& content) {
    // Ends without a closing brace so the caller can add the keys that sort after "content". The
    // reserve avoids regrowth for text: a raise_event with code 255 and "others" has 11 bytes up
    // to the code, 11 for the content key, 2 quotes and 34 for the tail, 58 around the text, below
    // the 64 reserved.
    std::string out;
    out.reserve(64 + (std::holds_alternative<std::string>(content)
                          ? std::get<std::string>(content).size()
                          : 0));
    // "code" sorts before "content", and both before "op", so they can be written first for both
    // kinds of event.
    out += R"({"code":)";
    appendInteger(out, code);
    if (!appendPlainContent(out, content))
        return std::nullopt;
    return out;
}

// Code 7 with content 42 to all gives {"code":7,"content":42,"op":"raise_event","to":"all"}, the
// same as dumping the tree. A new field has to be added here at its sorted place as well as in
// toJson.
std::optional<std::string> encodePlain(const RaiseEvent& m) {
    std::optional<std::string> head = plainCodeAndContent(m.code, m.content);
    if (!head)
        return std::nullopt;
    // A reference to the string inside head, so the appends land in the value that is returned.
    std::string& out = *head;
    out += m.toAll ? R"(,"op":"raise_event","to":"all"})" : R"(,"op":"raise_event","to":"others"})";
    return head;
}

// Code 7 without content from sender 3 gives {"code":7,"op":"event","sender":3}.
std::optional<std::string> encodePlain(const Event& m) {
    std::optional<std::string> head = plainCodeAndContent(m.code, m.content);
    if (!head)
        return std::nullopt;
    std::string& out = *head;
    out += R"(,"op":"event","sender":)";
    appendInteger(out, m.sender);
    out += '}';
    return head;
}

/// The content field as the full coder reads it; nullopt when the full coder must decide.
std::optional<EventContent> plainContent(const FlatObject& object) {
    // Absent content is a filled optional holding empty content; nullopt means something else,
    // that this path cannot decide. Callers must not treat the two alike.
    const auto* field = object.find("content");
    if (!field)
        return EventContent{};
    // Copied into a string because the field is only a view of the received text.
    if (field->text)
        return EventContent{std::string(field->value)};
    // An integer beyond 32 bits ends in nullopt, and the full decoder then words the range error.
    if (const auto number = integerIn(*field, INT32_MIN, INT32_MAX))
        return EventContent{static_cast<int32_t>(*number)};
    return std::nullopt;
}

// Accepts only a message the full decoder would accept with the same result. Everything doubtful
// gives nullopt, which is not a refusal: the caller then decodes the text in full.
std::optional<RaiseEvent> decodePlainRaiseEvent(std::string_view text) {
    const auto object = FlatObject::read(text);
    // The full decoder ignores unknown keys; here they just send the message to it.
    if (!object || !object->onlyKeys({"op", "code", "content", "to"}))
        return std::nullopt;
    const auto* op = object->find("op");
    const auto* code = object->find("code");
    const auto* to = object->find("to");
    // Only the presence of "code" is checked here, since integerIn yields nothing for a field that
    // is not an integer. A missing "content" is no obstacle.
    if (!op || !op->text || op->value != "raise_event" || !code || !to || !to->text)
        return std::nullopt;
    const auto number = integerIn(*code, 0, 255);
    auto content = plainContent(*object);
    // The ranges and the two words repeat those in clientDecoders. Something like code 300 or
    // "to":"me" leaves here without a message and gets its error text there.
    if (!number || !content || (to->value != "all" && to->value != "others"))
        return std::nullopt;
    // Taking content by move is fine because it is not used again, and the cast is lossless after
    // the range check.
    return RaiseEvent{static_cast<uint8_t>(*number), std::move(*content), to->value == "all"};
}

// The counterpart of decodePlainRaiseEvent for what the server sends, with "sender" in place of
// "to". The key order in the text does not matter, as fields are looked up by name.
std::optional<Event> decodePlainEvent(std::string_view text) {
    const auto object = FlatObject::read(text);
    if (!object || !object->onlyKeys({"op", "code", "content", "sender"}))
        return std::nullopt;
    const auto* op = object->find("op");
    const auto* code = object->find("code");
    const auto* sender = object->find("sender");
    if (!op || !op->text || op->value != "event" || !code || !sender)
        return std::nullopt;
    const auto number = integerIn(*code, 0, 255);
    // The same bounds as the "event" entry in serverDecoders, so both paths accept the same
    // senders.
    const auto actor = integerIn(*sender, 0, INT32_MAX);
    auto content = plainContent(*object);
    if (!number || !actor || !content)
        return std::nullopt;
    return Event{static_cast<uint8_t>(*number), static_cast<int>(*actor), std::move(*content)};
}

// The keep-alive pair: every client sends one a second and hears one back, always these bytes.
constexpr std::string_view kPingText = R"({"op":"ping"})";
// Both texts must equal what dumping the tree gives, since encode returns them in its place.
constexpr std::string_view kPongText = R"({"op":"pong"})";

} // namespace

// Tries the cheap forms before building a tree. A raise_event whose content is not plain drops
// through to the last line, so each message is encoded one way or another.
std::string encode(const ClientMessage& message) {
    if (const auto* raise = std::get_if<RaiseEvent>(&message))
        if (auto plain = encodePlain(*raise))
            return std::move(*plain);
    // Ping has no fields, so its text is a constant and needs no tree.
    if (std::holds_alternative<Ping>(message))
        return std::string(kPingText);
    return dump(toJson(message));
}
// Works like the client overload, with event and pong as its short cases.
std::string encode(const ServerMessage& message) {
    if (const auto* event = std::get_if<Event>(&message))
        if (auto plain = encodePlain(*event))
            return std::move(*plain);
    if (std::holds_alternative<Pong>(message))
        return std::string(kPongText);
    return dump(toJson(message));
}

// Encodes one room by itself, so that its text can be kept and joined into several lists without
// encoding it again.
std::string encodeEntry(const RoomListEntry& entry) {
    return dump(entryJson(entry));
}

// Keys in the order encode() writes them (its objects keep keys sorted).
std::string encodeRoomList(const std::vector<std::string_view>& encodedEntries) {
    // The entries must come from encodeEntry or be equal JSON, as they are not checked. With no
    // entries the result is {"op":"room_list","rooms":[]}.
    std::string out = R"({"op":"room_list","rooms":)";
    appendArray(out, encodedEntries);
    out += '}';
    return out;
}

// "removed" stands between "op" and "rooms" because that is the sorted order.
std::string encodeRoomListChanges(const std::vector<std::string_view>& encodedEntries,
                                  const std::vector<std::string>& removed) {
    std::string out = R"({"op":"room_list_changes","removed":)";
    // The names go through dump and not straight into the text, so quotes, backslashes and invalid
    // UTF-8 in them are handled; an empty list gives [].
    out += dump(json(removed));
    out += R"(,"rooms":)";
    appendArray(out, encodedEntries);
    out += '}';
    return out;
}

// Goes from cheapest to dearest: one compare, a flat read without a tree, then the full parse.
// Only the last step can return an error.
Decoded<ClientMessage> decodeClientMessage(std::string_view text) {
    // The match is byte for byte. A ping with a space or an extra key is still valid and is
    // decoded through the table.
    if (text == kPingText)
        return ClientMessage{Ping{}};
    if (auto raise = decodePlainRaiseEvent(text))
        return ClientMessage{std::move(*raise)};
    return decodeWith<ClientMessage>(text, clientDecoders());
}

// The same three steps for the client side, with pong and event as the short cases.
Decoded<ServerMessage> decodeServerMessage(std::string_view text) {
    if (text == kPongText)
        return ServerMessage{Pong{}};
    if (auto event = decodePlainEvent(text))
        return ServerMessage{std::move(*event)};
    return decodeWith<ServerMessage>(text, serverDecoders());
}

// Gives the wire name of a message without encoding it. The position in the array is the variant's
// index, so the names must stand in the order of the alternatives of ClientMessage.
std::string_view opName(const ClientMessage& message) {
    static constexpr std::string_view names[] = {
        "hello",          "ping",        "join_lobby",     "leave_lobby",
        "join_random",    "create_room", "join_room",      "leave_room",
        "set_room_flags", "set_props",   "raise_event",    "subscribe",
        "set_status",     "add_friends", "remove_friends", "private_message"};
    // Catches a missing or surplus name at compile time, but not two names in swapped places.
    static_assert(std::size(names) == std::variant_size_v<ClientMessage>);
    // The view points to a string literal, so it stays valid after the message is gone.
    return names[message.index()];
}

} // namespace protocol
