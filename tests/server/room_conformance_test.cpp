// Room behaviour the game relies on, run over both transports.

#include <random>

#include <gtest/gtest.h>

#include "tests/server/harness.h"

namespace testing_net {
namespace {

using net::ErrorCode;
using net::EventReceivers;
using net::Properties;

// Shared steps for tests that run once for each harness type. Every test has a harness of its own,
// so rooms and users do not carry over. Because the base class depends on a template parameter,
// the tests must reach its members through this->.
template <typename H> class RoomConformance : public ::testing::Test {
protected:
    H harness;

    // Builds the options for a room. The lobby keys name those properties that the lobby list
    // shows; with none given, the list carries no properties for the room.
    net::RoomOptions options(int maxPlayers, Properties props = {},
                             std::vector<std::string> lobbyKeys = {}) {
        net::RoomOptions o;
        o.maxPlayers = maxPlayers;
        o.customRoomProperties = std::move(props);
        o.customRoomPropertiesForLobby = std::move(lobbyKeys);
        return o;
    }

    /// Creates a room and waits until the creator is in it.
    void create(Device& d, const std::optional<std::string>& name, const net::RoomOptions& o) {
        // True only says that the request was accepted for sending; the answer comes later, while
        // runUntil drives the harness. A failed ASSERT in this helper ends the helper and not the
        // test that called it.
        ASSERT_TRUE(d.rooms->createRoom(name, o));
        ASSERT_TRUE(harness.runUntil([&] { return d.rooms->inRoom(); }));
    }
    void join(Device& d, const std::string& name) {
        ASSERT_TRUE(d.rooms->joinRoom(name));
        ASSERT_TRUE(harness.runUntil([&] { return d.rooms->inRoom(); }));
    }
    /// Waits for the failure and returns its code.
    ErrorCode joinFails(Device& d, const std::function<bool()>& request) {
        // The recorder keeps its last code, so without this reset the wait below would end at once
        // with the code of an earlier failure.
        d.roomsLog.lastError = ErrorCode::None;
        EXPECT_TRUE(request());
        EXPECT_TRUE(harness.runUntil([&] { return d.roomsLog.lastError != ErrorCode::None; }));
        EXPECT_FALSE(d.rooms->inRoom());
        return d.roomsLog.lastError;
    }
    /// Every event `from` raised before this has reached `to` once `to` sees the marker.
    void barrier(Device& from, Device& to, int32_t marker) {
        // Works because events of one sender keep their order. It goes to All so that the sender
        // gets it back too, and both sides are waited for. The marker must be new within a test,
        // since has() searches the whole history, and it shows up in both event lists, so expected
        // lists must include it.
        ASSERT_TRUE(from.rooms->raiseEvent(99, marker, EventReceivers::All));
        const auto line = "event 99 int:" + std::to_string(marker) + " from " +
                          std::to_string(from.rooms->localActorNumber());
        ASSERT_TRUE(
            harness.runUntil([&] { return to.roomsLog.has(line) && from.roomsLog.has(line); }));
    }
};

using ConformanceTransports =
    ::testing::Types<MemoryHarness, WebSocketHarness, FourThreadWebSocketHarness>;
// Runs every test below on each of the three harnesses, so a step may not count on an answer
// arriving within a fixed number of service calls.
TYPED_TEST_SUITE(RoomConformance, ConformanceTransports);

TYPED_TEST(RoomConformance, RandomJoinMeetsOnlyTheSameKeyOldestRoomFirst) {
    auto& h = this->harness;
    auto& older = h.connected("older");
    auto& newer = h.connected("newer");
    auto& other = h.connected("other");
    auto& seeker = h.connected("seeker");
    // create waits until the creator is inside, so the three rooms come into being in this order
    // and the first is truly the oldest. Each has two places, which leaves one free.
    this->create(older, std::nullopt, this->options(2, {{"m", "ClassicTwoPlayer100"}}, {"m"}));
    this->create(newer, std::nullopt, this->options(2, {{"m", "ClassicTwoPlayer100"}}, {"m"}));
    this->create(other, std::nullopt, this->options(2, {{"m", "ClassicTwoPlayer500"}}, {"m"}));
    EXPECT_NE(older.rooms->roomName(), newer.rooms->roomName()); // server-made names are unique

    // Different stakes never meet.
    EXPECT_EQ(
        this->joinFails(seeker,
                        [&] {
                            // The rooms hold 100 twice and 500 once, so a request for 250 fits
                            // none of them although all have a free place.
                            return seeker.rooms->joinRandomRoom({{"m", "ClassicTwoPlayer250"}});
                        }),
        ErrorCode::NoMatch);

    ASSERT_TRUE(seeker.rooms->joinRandomRoom({{"m", "ClassicTwoPlayer100"}}));
    ASSERT_TRUE(h.runUntil([&] { return seeker.rooms->inRoom(); }));
    EXPECT_EQ(seeker.rooms->roomName(), older.rooms->roomName());
    // The creator is actor 1, so the first to join is actor 2 and does not become master.
    EXPECT_EQ(seeker.rooms->localActorNumber(), 2);
    EXPECT_FALSE(seeker.rooms->isMasterClient());
    ASSERT_TRUE(h.runUntil([&] { return older.roomsLog.has("entered 2 seeker"); }));
    EXPECT_TRUE(older.rooms->isMasterClient());
    ASSERT_EQ(seeker.rooms->players().size(), 2u);
    // Players are listed with the lowest actor number first, so the creator leads the list on the
    // joiner's side as well.
    EXPECT_EQ(seeker.rooms->players()[0].userId, "older");
    EXPECT_TRUE(seeker.rooms->players()[0].isMasterClient);
}

TYPED_TEST(RoomConformance, JoinsAreRefusedWithDistinctCodes) {
    auto& h = this->harness;
    auto& host = h.connected("host");
    auto& second = h.connected("second");
    auto& late = h.connected("late");
    // Two places, both taken after the join below, so late is refused each time and the same
    // device can serve all the cases.
    this->create(host, "12345678", this->options(2, {{"m", "k"}}));
    this->join(second, "12345678");

    struct Case {
        const char* what = nullptr;
        // Held as a function so that joinFails can reset the last error before the request goes
        // out.
        std::function<bool()> request;
        ErrorCode expected{};
    };
    // A random join names no room, so a full one just does not match and the answer is NoMatch
    // instead of RoomFull. Creating under a name in use is refused as NameTaken.
    const std::vector<Case> full = {
        {"join full", [&] { return late.rooms->joinRoom("12345678"); }, ErrorCode::RoomFull},
        {"random join full",
         [&] {
             return late.rooms->joinRandomRoom({{"m", "k"}});
         },
         ErrorCode::NoMatch},
        {"join missing", [&] { return late.rooms->joinRoom("00000000"); }, ErrorCode::RoomMissing},
        {"create taken name",
         [&] { return late.rooms->createRoom(std::string("12345678"), net::RoomOptions{}); },
         ErrorCode::NameTaken},
    };
    for (const auto& c : full)
        EXPECT_EQ(this->joinFails(late, c.request), c.expected) << c.what;

    // Closed: a free place but not open.
    ASSERT_TRUE(second.rooms->leaveRoom());
    // The place must really be free before the room closes; otherwise the refusals below could
    // come from a full room and prove nothing about a closed one.
    ASSERT_TRUE(h.runUntil([&] { return host.roomsLog.has("left 2 second"); }));
    ASSERT_TRUE(host.rooms->setRoomOpen(false));
    // The closing and the next join travel on different connections, so the join could overtake it
    // without this pause.
    h.settle();
    const std::vector<Case> closed = {
        {"join closed", [&] { return late.rooms->joinRoom("12345678"); }, ErrorCode::RoomClosed},
        {"random join closed",
         [&] {
             return late.rooms->joinRandomRoom({{"m", "k"}});
         },
         ErrorCode::NoMatch},
    };
    for (const auto& c : closed)
        EXPECT_EQ(this->joinFails(late, c.request), c.expected) << c.what;
    EXPECT_FALSE(host.rooms->roomIsOpen());
}

TYPED_TEST(RoomConformance, MasterPassesToLowestRemainingActor) {
    auto& h = this->harness;
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    auto& c = h.connected("c");
    // The order of entry fixes the actor numbers: a is 1, b is 2 and c is 3. When a leaves, 2 is
    // the lowest left, so both others must hear "master 2".
    this->create(a, "room", this->options(4));
    this->join(b, "room");
    this->join(c, "room");
    ASSERT_TRUE(a.rooms->leaveRoom());
    // Over a real socket the leaver's answer may come after the others hear of it: wait for all.
    ASSERT_TRUE(h.runUntil([&] {
        return b.roomsLog.has("master 2") && c.roomsLog.has("master 2") &&
               a.roomsLog.has("left_room") && a.roomsLog.connectedCount == 2;
    }));
    EXPECT_TRUE(b.rooms->isMasterClient());
    EXPECT_FALSE(c.rooms->isMasterClient());
    // Leaving puts the client back outside any room, announced like a fresh connection.
    EXPECT_EQ(a.roomsLog.connectedCount, 2);
    EXPECT_EQ(a.rooms->state(), net::ClientState::Connected);
    // Actor numbers are not reused: a newcomer gets 4.
    this->join(a, "room");
    EXPECT_EQ(a.rooms->localActorNumber(), 4);
}

TYPED_TEST(RoomConformance, EventsGoToOthersOrAllStampedWithTheSender) {
    auto& h = this->harness;
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    this->create(a, "room", this->options(2));
    this->join(b, "room");
    // Sent to Others, so code 172 must be missing from a's own list below, while 180, sent to All,
    // appears in both.
    ASSERT_TRUE(a.rooms->raiseEvent(172, int32_t{1}, EventReceivers::Others));
    ASSERT_TRUE(a.rooms->raiseEvent(180, std::string("hi;a"), EventReceivers::All));
    this->barrier(a, b, 1);
    // The barrier before this has brought a's events to both sides, so b's event cannot mix with
    // them and the two lists can be compared line by line. The second barrier does the same for
    // b's event.
    ASSERT_TRUE(b.rooms->raiseEvent(174, std::monostate{}, EventReceivers::Others));
    this->barrier(b, a, 2);
    EXPECT_EQ(a.roomsLog.events,
              (std::vector<std::string>{"event 180 text:hi;a from 1", "event 99 int:1 from 1",
                                        "event 174 none from 2", "event 99 int:2 from 2"}));
    EXPECT_EQ(b.roomsLog.events,
              (std::vector<std::string>{"event 172 int:1 from 1", "event 180 text:hi;a from 1",
                                        "event 99 int:1 from 1", "event 99 int:2 from 2"}));
}

TYPED_TEST(RoomConformance, EventsOfOneSenderArriveInOrder) {
    auto& h = this->harness;
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    this->create(a, "room", this->options(2));
    this->join(b, "room");
    std::vector<std::string> expected;
    for (int32_t i = 0; i < 120; ++i) { // below the burst limit
        ASSERT_TRUE(a.rooms->raiseEvent(50, std::to_string(i) + ";0"));
        expected.push_back("event 50 text:" + std::to_string(i) + ";0 from 1");
        // True for i = 0, 7, 14 and so on up to 119. The first batch holds one event and the next
        // seventeen hold seven each, 1 + 17 * 7 = 120 in all, so nothing is left unsent by the
        // loop.
        if (i % 7 == 0)
            h.serviceAll(); // several frames, several batches
    }
    // Stops at the expected count or above it, so a duplicate that has already arrived shows up as
    // a difference in the comparison instead of a wait that runs out.
    ASSERT_TRUE(h.runUntil([&] { return b.roomsLog.events.size() >= expected.size(); }));
    EXPECT_EQ(b.roomsLog.events, expected);
}

TYPED_TEST(RoomConformance, LateJoinerGetsNoEarlierEvents) {
    auto& h = this->harness;
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    this->create(a, "room", this->options(4));
    ASSERT_TRUE(a.rooms->raiseEvent(179, int32_t{0}));
    // The server must have dealt with the event while a was alone; if b's join got there first, b
    // would rightly receive it.
    h.settle();
    this->join(b, "room");
    // An earlier event replayed to b would stand before or beside the marker, so a list with the
    // marker alone shows that none was sent.
    this->barrier(a, b, 7);
    EXPECT_EQ(b.roomsLog.events, (std::vector<std::string>{"event 99 int:7 from 1"}));
}

TYPED_TEST(RoomConformance, LeavingAndDroppingAreAnnouncedAndEmptyRoomsVanish) {
    auto& h = this->harness;
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    auto& c = h.connected("c");
    this->create(a, "room", this->options(4));
    this->join(b, "room");
    this->join(c, "room");
    ASSERT_TRUE(b.rooms->leaveRoom());
    // b's own answer travels on its own I/O thread, and may come after the others heard of it.
    ASSERT_TRUE(h.runUntil([&] {
        // The wait also covers b's own state because b creates a room further down, which it can
        // do only once it is done leaving.
        return a.roomsLog.has("left 2 b") && c.roomsLog.has("left 2 b") &&
               b.rooms->state() != net::ClientState::Leaving;
    }));
    h.remove(c); // the app dies: its connection drops
    ASSERT_TRUE(h.runUntil([&] { return a.roomsLog.has("left 3 c"); }));
    EXPECT_EQ(a.rooms->players().size(), 1u);
    // One member is enough to keep the room; it goes away only when a leaves too.
    EXPECT_EQ(h.core().roomCount(), 1u);
    ASSERT_TRUE(a.rooms->leaveRoom());
    // Asks the server's own count, because the name is free only when the server has dropped the
    // room, whatever a's client has heard by then.
    ASSERT_TRUE(h.runUntil([&] { return h.core().roomCount() == 0; }));
    // The name is free again.
    this->create(b, "room", this->options(4));
    // The new room numbers its actors afresh: the old one under this name had already given out 1
    // to 3, yet the creator is 1 again.
    EXPECT_EQ(b.rooms->localActorNumber(), 1);
}

TYPED_TEST(RoomConformance, PropertiesReachEveryMember) {
    auto& h = this->harness;
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    this->create(a, "room", this->options(4, {{"bt", "4,1;2.1,2.2"}, {"fp", int32_t{1}}}));
    this->join(b, "room");
    // Read straight after the join with no further wait, so the properties must come along with
    // the answer to it.
    EXPECT_EQ(std::get<std::string>(b.rooms->roomProperties().at("bt")), "4,1;2.1,2.2");
    EXPECT_EQ(std::get<int32_t>(b.rooms->roomProperties().at("fp")), 1);
    // Set by b, who is not the master, so any member may change them. The line must reach b as
    // well as a, and it names only the two keys that were sent.
    ASSERT_TRUE(b.rooms->setRoomProperties({{"fp", int32_t{3}}, {"x", "y"}}));
    ASSERT_TRUE(
        h.runUntil([&] { return a.roomsLog.has("props fp x") && b.roomsLog.has("props fp x"); }));
    EXPECT_EQ(std::get<int32_t>(a.rooms->roomProperties().at("fp")), 3);
    // Setting merges into what is there: bt stays, fp goes from 1 to 3 and x is new, which makes
    // three.
    EXPECT_EQ(a.rooms->roomProperties().size(), 3u);
}

TYPED_TEST(RoomConformance, LobbyListShowsVisibleRoomsAndKeepsCurrent) {
    auto& h = this->harness;
    auto& watcher = h.connected("watcher");
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    ASSERT_TRUE(watcher.rooms->joinLobby());
    ASSERT_TRUE(h.runUntil([&] { return watcher.rooms->inLobby(); }));
    EXPECT_TRUE(watcher.rooms->roomList().empty());

    this->create(a, "12345678", this->options(4, {{"pc", int32_t{500}}, {"bt", "x"}}, {"pc"}));
    // Asks for exactly one room with all these values, and fetches the list anew at each call, so
    // it can be polled until an update has come through.
    const auto listed = [&](int players, bool open) {
        const auto& list = watcher.rooms->roomList();
        return list.size() == 1 && list[0].name == "12345678" && list[0].playerCount == players &&
               list[0].maxPlayers == 4 && list[0].isOpen == open;
    };
    ASSERT_TRUE(h.runUntil([&] { return listed(1, true); }));
    const auto& props = watcher.rooms->roomList()[0].customProperties;
    EXPECT_EQ(props.size(), 1u); // only the lobby keys
    EXPECT_EQ(std::get<int32_t>(props.at("pc")), 500);

    this->join(b, "12345678");
    ASSERT_TRUE(h.runUntil([&] { return listed(2, true); }));
    ASSERT_TRUE(a.rooms->setRoomOpen(false));
    ASSERT_TRUE(h.runUntil([&] { return listed(2, false); }));
    // Hiding takes the room off the list but leaves it within reach by name: the join below is
    // answered with RoomClosed and not with RoomMissing.
    ASSERT_TRUE(a.rooms->setRoomVisible(false));
    ASSERT_TRUE(h.runUntil([&] { return watcher.rooms->roomList().empty(); }));

    // A refused join keeps the lobby; entering a room leaves it.
    EXPECT_EQ(this->joinFails(watcher, [&] { return watcher.rooms->joinRoom("12345678"); }),
              ErrorCode::RoomClosed);
    EXPECT_TRUE(watcher.rooms->inLobby());
    // Creating a room takes the client out of the lobby just as joining one does.
    this->create(watcher, std::nullopt, this->options(2));
    EXPECT_TRUE(watcher.roomsLog.has("left_lobby"));
}

/// A lobby member that reads the wire itself, to see which list messages the server sends.
class LobbyWatcher {
public:
    // Sends both messages without reading the answers. They wait in the connection until nextList
    // reads past them, and the lobby request relies on the greeting being handled first.
    LobbyWatcher(Harness& h, const std::string& user) : raw_(h.raw()) {
        raw_->sendText(protocol::encode(protocol::ClientMessage{
            protocol::Hello{protocol::Service::Rooms, user, h.token(user), "1.4"}}));
        raw_->sendText(protocol::encode(protocol::ClientMessage{protocol::JoinLobby{}}));
    }
    /// The next room list or changes, skipping anything else. Call only when one is due: over a
    /// socket it waits for it.
    protocol::ServerMessage nextList() {
        // Keeps the connection alive however long the test runs on the virtual clock.
        raw_->sendText(protocol::encode(protocol::ClientMessage{protocol::Ping{}}));
        // A frame that does not decode leaves message null and is skipped like any other kind,
        // including the answer to the ping above.
        while (auto frame = raw_->next()) {
            auto decoded = protocol::decodeServerMessage(frame->bytes);
            auto* message = std::get_if<protocol::ServerMessage>(&decoded);
            if (message && (std::holds_alternative<protocol::RoomList>(*message) ||
                            std::holds_alternative<protocol::RoomListChanges>(*message)))
                return *message;
        }
        // Records the failure but lets the test go on. The Pong handed back is described as
        // "neither", so the caller's comparison fails too and shows why.
        ADD_FAILURE() << "the connection ended";
        return protocol::Pong{};
    }

private:
    std::unique_ptr<RawConnection> raw_;
};

// Gives one line for each room, such as "alpha 1/3 open pc=int:500". The overloads below bring the
// server's entries and the client's rooms to this same form, so that the two can be compared
// directly.
std::string describe(const std::string& name, int players, int maxPlayers, bool open,
                     const Properties& props) {
    auto line = name + " " + std::to_string(players) + "/" + std::to_string(maxPlayers) +
                (open ? " open" : " closed");
    for (const auto& [key, value] : props) {
        // A value that is not an int32_t must be a string, as std::get throws for anything else.
        const auto* number = std::get_if<int32_t>(&value);
        line +=
            " " + key + "=" +
            (number ? "int:" + std::to_string(*number) : "text:" + std::get<std::string>(value));
    }
    return line;
}

std::vector<std::string> describe(const std::vector<protocol::RoomListEntry>& rooms) {
    std::vector<std::string> out;
    for (const auto& r : rooms)
        out.push_back(describe(r.name, r.players, r.maxPlayers, r.open, r.props));
    return out;
}

std::vector<std::string> describe(const std::vector<net::RoomInfo>& rooms) {
    std::vector<std::string> out;
    for (const auto& r : rooms)
        out.push_back(describe(r.name, r.playerCount, r.maxPlayers, r.isOpen, r.customProperties));
    return out;
}

/// The whole list as lines, or the changes as lines with removed names as "-name"; "list"
/// or "changes" first.
std::vector<std::string> describe(const protocol::ServerMessage& message) {
    if (const auto* list = std::get_if<protocol::RoomList>(&message)) {
        auto out = describe(list->rooms);
        out.insert(out.begin(), "list");
        return out;
    }
    if (const auto* changes = std::get_if<protocol::RoomListChanges>(&message)) {
        // Rooms that were added or altered come first and removed names after them, each group in
        // the order of the message, so a comparison also checks that order.
        auto out = describe(changes->rooms);
        for (const auto& name : changes->removed)
            out.push_back("-" + name);
        out.insert(out.begin(), "changes");
        return out;
    }
    // Gives a readable mismatch for any other message, where reaching for a list would throw.
    return {"neither"};
}

TYPED_TEST(RoomConformance, LobbyMembersGetTheListOnceThenOnlyWhatChanged) {
    auto& h = this->harness;
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    auto& c = h.connected("c");
    auto& d = h.connected("d");
    auto& player = h.connected("player"); // the game's view, through the client binding
    ASSERT_TRUE(player.rooms->joinLobby());
    ASSERT_TRUE(h.runUntil([&] { return player.rooms->inLobby(); }));
    LobbyWatcher watcher(h, "watcher");
    // No room exists yet, so the first message is a whole list with no entries. Reading it here
    // leaves only changes for the steps below.
    EXPECT_EQ(describe(watcher.nextList()), std::vector<std::string>{"list"});

    net::RoomOptions hidden = this->options(4);
    hidden.isVisible = false;
    struct Step {
        const char* what = "";
        // Returns void because the ASSERT macros used inside the steps need a function without a
        // result.
        std::function<void()> act;
        std::vector<std::string> seen;
    };
    // Each step starts from what the ones before it left behind, so they cannot be reordered or
    // run alone. Player counts follow this way: a alone is 1/3, b makes 2/3, c makes 3/3, and c's
    // leaving brings it back to 2/3.
    const std::vector<Step> steps = {
        {"a room is added",
         [&] {
             this->create(a, "alpha", this->options(3, {{"pc", 500}, {"bt", "x"}}, {"pc"}));
         },
         {"changes", "alpha 1/3 open pc=int:500"}},
        {"a lobby property changes",
         [&] {
             ASSERT_TRUE(a.rooms->setRoomProperties({{"pc", 250}}));
         },
         {"changes", "alpha 1/3 open pc=int:250"}},
        {"a property the lobby does not show, then a player joins",
         [&] {
             // The lobby does not show bt, so this must send nothing. If it did, nextList would
             // return that message, still with 1/3, and the step would fail, since it expects the
             // join's 2/3.
             ASSERT_TRUE(a.rooms->setRoomProperties({{"bt", "y"}}));
             h.settle();
             this->join(b, "alpha");
         },
         {"changes", "alpha 2/3 open pc=int:250"}},
        {"the room fills",
         [&] { this->join(c, "alpha"); },
         {"changes", "alpha 3/3 open pc=int:250"}},
        {"a player leaves",
         [&] { ASSERT_TRUE(c.rooms->leaveRoom()); },
         {"changes", "alpha 2/3 open pc=int:250"}},
        {"the room closes",
         [&] { ASSERT_TRUE(a.rooms->setRoomOpen(false)); },
         {"changes", "alpha 2/3 closed pc=int:250"}},
        {"a hidden room comes and goes unnamed",
         [&] {
             // Silence cannot be waited for, so a visible change ends the step: had the secret
             // room caused a message, it would be read first in place of alpha's new pc. Settling
             // between the actions gives each of them the chance to be sent by itself.
             this->create(d, "secret", hidden);
             h.settle();
             ASSERT_TRUE(d.rooms->leaveRoom());
             h.settle();
             ASSERT_TRUE(a.rooms->setRoomProperties({{"pc", 100}}));
         },
         {"changes", "alpha 2/3 closed pc=int:100"}},
        {"the room is hidden",
         [&] { ASSERT_TRUE(a.rooms->setRoomVisible(false)); },
         {"changes", "-alpha"}},
        {"and shown again",
         [&] { ASSERT_TRUE(a.rooms->setRoomVisible(true)); },
         {"changes", "alpha 2/3 closed pc=int:100"}},
        {"another room is added",
         [&] { this->create(d, "beta", this->options(2)); },
         {"changes", "beta 1/2 open"}},
        {"a player leaves the closed room",
         [&] { ASSERT_TRUE(b.rooms->leaveRoom()); },
         {"changes", "alpha 1/3 closed pc=int:100"}},
        {"the last one leaves: the room is gone",
         [&] { ASSERT_TRUE(a.rooms->leaveRoom()); },
         {"changes", "-alpha"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Lets the server push before the list is read. A step reads just one message, so its
        // outcome must arrive in one; a second would be taken for the next step's and fail there.
        h.settle();
        EXPECT_EQ(describe(watcher.nextList()), step.seen);
    }

    // A member joining now gets the whole list as it is, and the game sees the same.
    LobbyWatcher late(h, "late");
    EXPECT_EQ(describe(late.nextList()), (std::vector<std::string>{"list", "beta 1/2 open"}));
    // The player joined the lobby before the first step and got the same changes through the
    // client, which must have put them together into the list that a newcomer receives whole.
    EXPECT_TRUE(h.runUntil([&] {
        return describe(player.rooms->roomList()) == std::vector<std::string>{"beta 1/2 open"};
    }));
}

TYPED_TEST(RoomConformance, TheGamesRoomListFollowsTheServerThroughRandomChanges) {
    auto& h = this->harness;
    auto& player = h.connected("player");
    ASSERT_TRUE(player.rooms->joinLobby());
    ASSERT_TRUE(h.runUntil([&] { return player.rooms->inLobby(); }));
    std::vector<Device*> hosts;
    for (int i = 0; i < 6; ++i)
        hosts.push_back(&h.connected("host-" + std::to_string(i)));

    // The output of mt19937 is fixed by the standard, and taking the remainder keeps the draws
    // alike on every platform, which a standard distribution would not promise. The branch a round
    // takes still depends on which answers have arrived.
    std::mt19937 random(20240611);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Few names, so that rooms come back under a name the lobby saw go.
    const auto name = [&] { return "t" + std::to_string(pick(4)); };
    int checked = 0;
    for (int round = 0; round < 90; ++round) {
        auto& d = *hosts[static_cast<std::size_t>(pick(static_cast<int>(hosts.size())))];
        // This is the client's view, and a request from an earlier round may still be open. The
        // results of the calls below are ignored on purpose: refused joins and taken names belong
        // to the mix.
        if (!d.rooms->inRoom()) {
            if (pick(3) == 0) {
                d.rooms->joinRoom(name());
            } else {
                // Gives 2 to 4 places and a pc from 0 to 400 in steps of 100. One room in four or
                // so starts hidden, and one in four closed.
                auto o = this->options(2 + pick(3), {{"pc", pick(5) * 100}, {"bt", "x"}}, {"pc"});
                o.isVisible = pick(4) != 0;
                o.isOpen = pick(4) != 0;
                // About half of the rooms take a shared name, which may be in use, and the rest
                // leave the name to the server.
                d.rooms->createRoom(pick(2) ? std::optional<std::string>(name()) : std::nullopt, o);
            }
        } else {
            // Cases 0 to 3 have one chance in six each; 4 and 5 fall to the default, so the
            // property that the lobby shows changes most often.
            switch (pick(6)) {
            case 0:
                d.rooms->leaveRoom();
                break;
            case 1:
                d.rooms->setRoomOpen(pick(2) == 0);
                break;
            case 2:
                d.rooms->setRoomVisible(pick(2) == 0);
                break;
            case 3:
                // Between 1 and 40 letters in a property the lobby does not show, so the list
                // should stay as it is.
                d.rooms->setRoomProperties({{"bt", std::string(1 + pick(40), 'y')}});
                break;
            default:
                d.rooms->setRoomProperties({{"pc", pick(5) * 100}});
                break;
            }
        }
        // Changes land in the same push or in later ones.
        if (pick(3) == 0)
            h.settle();
        else
            h.serviceAll();
        // True in rounds 29, 59 and 89, so the lists are compared three times.
        if (round % 30 == 29) {
            // A newcomer's whole list is the server's view; the game's list must reach it.
            h.settle();
            LobbyWatcher fresh(h, "fresh-" + std::to_string(round));
            const auto truth = describe(fresh.nextList());
            // The first entry only tells the kind of message. It must be a whole list, and the
            // lines after it are the rooms.
            ASSERT_EQ(truth.front(), "list");
            const std::vector<std::string> rooms(truth.begin() + 1, truth.end());
            EXPECT_TRUE(h.runUntil([&] { return describe(player.rooms->roomList()) == rooms; }))
                << "round " << round;
            // Repeats the comparison so that a failure prints both lists; the wait above could
            // only report false. The order of the rooms counts as well.
            EXPECT_EQ(describe(player.rooms->roomList()), rooms);
            // Two empty lists agree without proving anything, so only comparisons that had a room
            // in them are counted, and at least one is required at the end.
            checked += rooms.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(checked, 0) << "the rounds never listed a room";
}

} // namespace
} // namespace testing_net
