// The wire coder: every message survives a round trip; bad input becomes a typed error.

#include <gtest/gtest.h>

#include "protocol/messages.h"

namespace protocol {
namespace {

// Checks the wire coder in both directions for client and server messages. Typed messages are
// encoded, decoded and encoded again, and the two texts are compared, so no field-by-field
// equality is needed. Further tests hold room lists joined from ready-made entry texts to the
// bytes of the full coder, read a list that lacks a field, map bad texts to error codes and split
// a frame into lines. Table loops attach the text or a label to failures, to show which case
// broke.
TEST(Messages, EveryClientMessageSurvivesARoundTrip) {
    CreateRoom create;
    create.name = "01234567";
    create.maxPlayers = 4;
    create.visible = false;
    create.props = {{"pc", 500}, {"m", std::string("ClassicTwoPlayer2500")}};
    create.lobbyKeys = {"pc"};
    // Optional parts appear both set and unset: CreateRoom filled and default, RaiseEvent with
    // text, a negative integer and no content, SetProperties with a value and with nullopt. A new
    // message type is covered only once it is added to this list.
    const std::vector<ClientMessage> messages = {
        Hello{Service::Chat, "u_1", "t.k", "1.4"},
        Hello{Service("voice"), "u_1", "t.k", "1.4"},
        Ping{},
        JoinLobby{},
        LeaveLobby{},
        JoinRandom{{{"m", std::string("QuickFourPlayer100")}}},
        create,
        CreateRoom{},
        JoinRoom{"00000001"},
        LeaveRoom{},
        SetRoomFlags{false, std::nullopt},
        SetProperties{{{"fp", 2}, {"bt", std::nullopt}}},
        RaiseEvent{50, std::string("3;1"), false},
        RaiseEvent{172, int32_t{-7}, false},
        RaiseEvent{255, std::monostate{}, true},
        Subscribe{{"invitationsChannel"}},
        SetStatus{6, "playing"},
        AddFriends{{"a", "b"}},
        RemoveFriends{{"a"}},
        SendPrivateMessage{"guest", "INVITE_TO_PLAY_PRIVATE;Ann;500;01234567"},
    };
    for (const auto& message : messages) {
        const auto text = encode(message);
        const auto decoded = decodeClientMessage(text);
        // ASSERT rather than EXPECT, because std::get below would throw if the decoder had
        // returned an error instead.
        ASSERT_TRUE(std::holds_alternative<ClientMessage>(decoded)) << text;
        const auto& back = std::get<ClientMessage>(decoded);
        // The index tells which message type the variant holds, so a text read back as another
        // type fails here.
        EXPECT_EQ(back.index(), message.index()) << text;
        // Equal text shows that decoding kept every value that encode writes.
        EXPECT_EQ(encode(back), text);
        // Frames are split at newlines, so a raw one inside a message would cut it into two broken
        // pieces.
        EXPECT_EQ(text.find('\n'), std::string::npos) << "a message must fit on one line";
    }
}

TEST(Messages, EveryServerMessageSurvivesARoundTrip) {
    // Lists come both filled and empty, and quotes and newlines sit in property values, removed
    // names and event content, so escaping is tested in each of those places.
    const std::vector<ServerMessage> messages = {
        Welcome{"u"},
        Pong{},
        Error{ErrorCode::RoomFull, "full", "join_room", false},
        LobbyJoined{},
        LobbyLeft{},
        RoomList{{{"r", 1, 4, true, {{"pc", 5}}, 3}, {"s", 4, 4, false, {}, 9}}},
        RoomList{},
        RoomListChanges{{{"r", 2, 4, false, {{"m", std::string("x\"y")}}, 3}}, {"s", "t\n"}},
        RoomListChanges{},
        RoomCreated{"r"},
        RoomJoined{"r",
                   2,
                   1,
                   4,
                   true,
                   false,
                   {{"bt", std::string("1,2;2.1,2.2")}},
                   {{1, "a"}, {2, "b"}},
                   {}},
        RoomJoined{"r", 1, 1, 2, true, true, {{"pc", 5}}, {{1, "a"}}, {"pc", "m"}},
        RoomLeft{},
        PlayerEntered{{3, "c"}},
        PlayerLeft{3},
        MasterSwitched{2},
        PropertiesChanged{{{"fp", 1}, {"x", std::nullopt}}},
        RoomFlags{false, false},
        Event{180, 2, std::string("line\nwith newline;b")},
        Subscribed{{"invitationsChannel"}},
        StatusUpdate{"pal", 2, ""},
        PrivateMessage{"host", "host:guest", "hi"},
    };
    for (const auto& message : messages) {
        const auto text = encode(message);
        const auto decoded = decodeServerMessage(text);
        ASSERT_TRUE(std::holds_alternative<ServerMessage>(decoded)) << text;
        EXPECT_EQ(encode(std::get<ServerMessage>(decoded)), text);
        // The Event above has a real newline in its content; it passes only if the coder writes it
        // escaped, as a backslash and an n.
        EXPECT_EQ(text.find('\n'), std::string::npos) << "a message must fit on one line";
    }
}

// A room's text can be encoded once and joined into many messages, provided the joined result
// equals, byte for byte, what encoding the typed rooms gives.
TEST(Messages, RoomListsJoinedFromEncodedEntriesMatchTheCoder) {
    // The first entry needs escaping and carries properties; the second is closed, has none and
    // has a two-digit order.
    const std::vector<RoomListEntry> entries = {
        {"r", 1, 4, true, {{"pc", 500}, {"m", std::string("\u00e9\"\n")}}, 1},
        {"s", 4, 4, false, {}, 12},
    };
    struct Case {
        const char* what;
        std::vector<RoomListEntry> rooms;
        std::vector<std::string> removed;
    };
    const std::vector<Case> cases = {
        {"none", {}, {}},
        {"one", {entries[0]}, {}},
        {"two and removals", entries, {"gone", "with \"quote\""}},
        {"only removals", {}, {"gone"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts;
        for (const auto& e : c.rooms)
            texts.push_back(encodeEntry(e));
        // The views point into the strings of texts, so they are made only after the last
        // push_back: growth of that vector could move the strings and leave earlier views
        // dangling.
        const std::vector<std::string_view> encoded(texts.begin(), texts.end());
        // A plain room list has no place for removed names, so only the cases without removals can
        // be compared with it; the changes message is compared in every case.
        if (c.removed.empty()) {
            EXPECT_EQ(encodeRoomList(encoded), encode(ServerMessage{RoomList{c.rooms}})) << c.what;
        }
        EXPECT_EQ(encodeRoomListChanges(encoded, c.removed),
                  encode(ServerMessage{RoomListChanges{c.rooms, c.removed}}))
            << c.what;
    }
}

TEST(Messages, AnOldRoomListWithoutOrdersStillDecodes) {
    const auto decoded = decodeServerMessage(
        R"({"op":"room_list","rooms":[{"name":"r","players":1,"max_players":4,"open":true,"props":{}}]})");
    ASSERT_TRUE(std::holds_alternative<ServerMessage>(decoded));
    const auto& list = std::get<RoomList>(std::get<ServerMessage>(decoded));
    ASSERT_EQ(list.rooms.size(), 1u);
    // A missing order reads as 0 and is no error, while an order that is present but negative is
    // refused in the test below.
    EXPECT_EQ(list.rooms[0].order, 0);
}

// The error code tells how far decoding got. Text that is not a JSON object with a string op is
// MalformedFrame, a string op nobody knows is UnknownOperation, and a known op with a missing,
// mistyped or out-of-range field is BadField.
TEST(Messages, BadInputBecomesATypedError) {
    struct Case {
        std::string text;
        ErrorCode code;
    };
    // The large numbers catch a range check made after narrowing: 18446744073709551615 cut to
    // eight bits would be a valid code of 255, and 4294967296 cut to 32 bits would be content 0.
    // Other rows sit next to accepted values: status 7 fails where 6 passes the round trip, and
    // "Voice" fails where "voice" passes.
    const std::vector<Case> cases = {
        {"", ErrorCode::MalformedFrame},
        {"{", ErrorCode::MalformedFrame},
        {"42", ErrorCode::MalformedFrame},
        {R"({"no":"op"})", ErrorCode::MalformedFrame},
        {R"({"op":7})", ErrorCode::MalformedFrame},
        {R"({"op":"fly"})", ErrorCode::UnknownOperation},
        {R"({"op":"join_room"})", ErrorCode::BadField},
        {R"({"op":"join_room","name":5})", ErrorCode::BadField},
        {R"({"op":"raise_event","code":-1,"to":"all"})", ErrorCode::BadField},
        {R"({"op":"raise_event","code":18446744073709551615,"to":"all"})", ErrorCode::BadField},
        {R"({"op":"raise_event","code":1,"to":"everyone"})", ErrorCode::BadField},
        {R"({"op":"raise_event","code":1,"content":1.5,"to":"all"})", ErrorCode::BadField},
        {R"({"op":"raise_event","code":1,"content":4294967296,"to":"all"})", ErrorCode::BadField},
        {R"({"op":"set_props","props":{"k":[1]}})", ErrorCode::BadField},
        {R"({"op":"set_status","status":7})", ErrorCode::BadField},
        {R"({"op":"hello","service":"Voice","user":"u","token":"t","version":"1.4"})",
         ErrorCode::BadField},
        {R"({"op":"hello","service":"","user":"u","token":"t","version":"1.4"})",
         ErrorCode::BadField},
        {R"({"op":"hello","service":"a-service-name-too-long","user":"u","token":"t","version":"1.4"})",
         ErrorCode::BadField},
        {R"({"op":"create_room","max_players":4,"open":"yes","visible":true,"props":{},"lobby_keys":[]})",
         ErrorCode::BadField},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeClientMessage(c.text);
        ASSERT_TRUE(std::holds_alternative<DecodeError>(decoded)) << c.text;
        EXPECT_EQ(std::get<DecodeError>(decoded).code, c.code) << c.text;
    }
    // Each text has a known op and one bad spot, so BadField is expected throughout. The first
    // shows that a missing removed list is an error and is not read as empty; the last gives
    // lobby_keys as a string where a list is needed.
    const std::vector<std::string> badFromServer = {
        R"({"op":"room_list_changes","rooms":[]})",
        R"({"op":"room_list_changes","removed":[1],"rooms":[]})",
        R"({"op":"room_list_changes","removed":[],"rooms":[{"name":"r","players":1,"max_players":4,"open":true,"props":{},"order":-1}]})",
        R"({"op":"room_list_changes","removed":[],"rooms":[7]})",
        R"({"op":"room_joined","name":"r","actor":1,"master":1,"max_players":4,"open":true,"visible":true,"props":{},"players":[],"lobby_keys":"pc"})",
    };
    for (const auto& text : badFromServer) {
        const auto decoded = decodeServerMessage(text);
        ASSERT_TRUE(std::holds_alternative<DecodeError>(decoded)) << text;
        EXPECT_EQ(std::get<DecodeError>(decoded).code, ErrorCode::BadField) << text;
    }
}

TEST(Messages, FramesSplitIntoLines) {
    std::vector<std::string> lines;
    // The empty piece between the two newlines is skipped, and the last piece is delivered
    // although no newline ends it: three calls, not four.
    forEachLine("a\n\nb\nc", [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
} // namespace protocol
