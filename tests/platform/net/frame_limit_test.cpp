// Legal operations never cost the connection: whatever a device queues in one frame of the game
// reaches the room in frames the server accepts, and an operation that could never fit is
// refused at the call, with the reason, while the connection carries on. Run over both
// transports against the real server.

#include <algorithm>

#include <gtest/gtest.h>

#include "protocol/limits.h"
#include "protocol/messages.h"
#include "protocol/property_bytes.h"
#include "tests/server/harness.h"

namespace testing_net {
namespace {

using protocol::kMaxFrameBytes;
using protocol::kMaxTextValueBytes;

/// One queued operation: an event whose encoded message has `bytes` bytes, or a property change
/// of `keys` texts of `bytes` bytes each.
struct Operation {
    enum class Kind { Event, Properties };
    Kind kind = Kind::Event;
    std::size_t bytes = 0;
    int keys = 1;
    bool accepted = true; ///< whether the call may send it
};

// The operations are queued in order in one room, so earlier ones can use up what a later one
// needs.
struct Case {
    const char* what;
    std::vector<Operation> operations;
};

Operation event(std::size_t encodedBytes, bool accepted = true) {
    return {Operation::Kind::Event, encodedBytes, 1, accepted};
}
Operation props(int keys, std::size_t textBytes, bool accepted = true) {
    return {Operation::Kind::Properties, textBytes, keys, accepted};
}
std::vector<Operation> times(int count, const Operation& operation) {
    return std::vector<Operation>(static_cast<std::size_t>(count), operation);
}

// The expected lines below spell this out as "event 40", so the two must change together.
constexpr uint8_t kCode = 40;

/// Event text whose raise_event message encodes to exactly `encodedBytes`.
std::string eventText(std::size_t encodedBytes, char fill) {
    // Encoding an empty text gives the size of everything around it. The result is exact only
    // while each filler character encodes to one byte, and encodedBytes must not be below the
    // overhead, or the unsigned subtraction wraps round to a huge length.
    const auto overhead =
        protocol::encode(protocol::ClientMessage{protocol::RaiseEvent{kCode, std::string(), false}})
            .size();
    return std::string(encodedBytes - overhead, fill);
}

/// A line with every long run of one character written as "<c x n>", so failures stay readable.
std::string brief(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t run = 1;
        while (i + run < line.size() && line[i + run] == line[i])
            ++run;
        // Eight equal characters are copied as they are and nine become "<a x 9>". The count stays
        // in the text, so two shortened lines differ when only their lengths did.
        if (run > 8)
            out += "<" + std::string(1, line[i]) + " x " + std::to_string(run) + ">";
        else
            out.append(run, line[i]);
        i += run;
    }
    return out;
}

std::vector<std::string> brief(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(brief(line));
    return out;
}

// Works for text properties only: std::get throws on any other type. The tests here set nothing
// else.
std::vector<std::string> brief(const net::Properties& props) {
    std::vector<std::string> out;
    for (const auto& [key, value] : props)
        out.push_back(key + "=" + brief(std::get<std::string>(value)));
    return out;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"ten 2 KB events in one game frame", times(10, event(2048))},
        {"a hundred small events", times(100, event(120))},
        {"pairs that fill a frame to the byte",
         {event(8191), event(8192), event(8191), event(8192)}},
        {"an event as large as a frame", {event(kMaxFrameBytes), event(100)}},
        {"an event one byte over a frame, between two that fit",
         {event(100), event(kMaxFrameBytes + 1, false), event(100)}},
        {"ten 2 KB property changes, of which a room holds eight",
         [] {
             // Each change weighs 4 + 2000 = 2004 bytes. Eight make 16032 and are taken; a ninth
             // would make 18036 and is refused, and so is the tenth, as the total still stands at
             // 16032.
             auto ops = times(8, props(1, 2000));
             ops.push_back(props(1, 2000, false));
             ops.push_back(props(1, 2000, false));
             return ops;
         }()},
        {"one change of two large texts", {props(2, 8000)}},
        {"a change larger than a frame", {props(3, 8000, false), props(1, 10)}},
        {"a property text over its limit", {props(1, kMaxTextValueBytes + 1, false), event(100)}},
    };
    return all;
}

// Keys "k<i>_0" weigh 4 bytes: eight such 2 000-byte texts fit a room, nine do not.
static_assert(8 * (4 + 2000) <= protocol::kMaxRoomPropertyBytes);
// The 4 holds for operations 0 to 9 with one text each: "k9_0" has four characters, "k10_0" would
// have five.
static_assert(9 * (4 + 2000) > protocol::kMaxRoomPropertyBytes);

// The fixture is empty because the tests build the harness themselves, some of them one per case.
// The parameter reaches them as TypeParam, and each test runs once for each transport.
template <typename H> class FrameLimit : public ::testing::Test {};
using Transports = ::testing::Types<MemoryHarness, WebSocketHarness>;
TYPED_TEST_SUITE(FrameLimit, Transports);

TYPED_TEST(FrameLimit, QueuedOperationsReachTheRoomOrAreRefusedAtTheCall) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        // A new harness for each case, so that room "r" starts without the properties of the case
        // before.
        TypeParam harness;
        auto& sender = harness.connected("sender");
        auto& receiver = harness.connected("receiver");
        ASSERT_TRUE(sender.rooms->createRoom(std::string("r"), {}));
        ASSERT_TRUE(harness.runUntil([&] { return sender.rooms->inRoom(); }));
        ASSERT_TRUE(receiver.rooms->joinRoom("r"));
        ASSERT_TRUE(harness.runUntil([&] { return receiver.rooms->inRoom(); }));

        // Everything is queued between two services, as one frame of the game would.
        std::vector<std::string> expectedEvents;
        net::Properties expectedProps;
        for (std::size_t i = 0; i < c.operations.size(); ++i) {
            const auto& op = c.operations[i];
            // Neighbours get different letters, so events that arrive swapped or mixed show up in
            // the comparison; the letters start over after 26 operations.
            const char fill = static_cast<char>('a' + i % 26);
            bool sent = false;
            if (op.kind == Operation::Kind::Event) {
                const auto text = eventText(op.bytes, fill);
                sent = sender.rooms->raiseEvent(kCode, text);
                if (op.accepted)
                    expectedEvents.push_back("event 40 text:" + text + " from 1");
            } else {
                // The operation number in the key keeps changes from overwriting one another, so
                // their weights add up in the room.
                net::Properties change;
                for (int k = 0; k < op.keys; ++k)
                    change.emplace("k" + std::to_string(i) + "_" + std::to_string(k),
                                   std::string(op.bytes, fill));
                sent = sender.rooms->setRoomProperties(change);
                if (op.accepted)
                    expectedProps.insert(change.begin(), change.end());
            }
            EXPECT_EQ(sent, op.accepted) << "operation " << i;
            if (!op.accepted) {
                EXPECT_FALSE(sender.rooms->lastError().empty()) << "operation " << i;
            }
        }

        // Waits for at least the expected number; anything beyond it, such as a refused operation
        // that was sent after all, is left for the full comparisons below.
        const bool arrived = harness.runUntil([&] {
            return receiver.roomsLog.events.size() >= expectedEvents.size() &&
                   receiver.rooms->roomProperties().size() >= expectedProps.size();
        });
        // Not an ASSERT, so when something fails to arrive the checks after it still run and show
        // whether the connection ended and why.
        EXPECT_TRUE(arrived);
        EXPECT_TRUE(sender.rooms->inRoom());
        EXPECT_EQ(sender.roomsLog.cause, net::DisconnectCause::None)
            << protocol::errorName(sender.roomsLog.lastError);
        EXPECT_EQ(brief(receiver.roomsLog.events), brief(expectedEvents));
        EXPECT_EQ(brief(receiver.rooms->roomProperties()), brief(expectedProps));
    }
}

TYPED_TEST(FrameLimit, RefusalSaysWhichLimitWasMet) {
    TypeParam harness;
    auto& d = harness.connected("d");
    ASSERT_TRUE(d.rooms->createRoom(std::string("r"), {}));
    ASSERT_TRUE(harness.runUntil([&] { return d.rooms->inRoom(); }));

    // The text alone is as long as a whole frame, so with the rest of the message around it, it
    // can never fit.
    EXPECT_FALSE(d.rooms->raiseEvent(kCode, std::string(kMaxFrameBytes, 'x')));
    EXPECT_NE(d.rooms->lastError().find("raise_event"), std::string::npos) << d.rooms->lastError();
    EXPECT_NE(d.rooms->lastError().find("frame limit"), std::string::npos) << d.rooms->lastError();

    EXPECT_FALSE(d.rooms->setRoomProperties({{"k", std::string(kMaxTextValueBytes + 1, 'x')}}));
    EXPECT_NE(d.rooms->lastError().find("set_props"), std::string::npos) << d.rooms->lastError();

    harness.settle();
    EXPECT_TRUE(d.rooms->inRoom());
}

TYPED_TEST(FrameLimit, RoomsOverTheirPropertyWeightAreRefusedAtTheCall) {
    using protocol::kMaxLobbyPropertyBytes;
    using protocol::kMaxRoomPropertyBytes;
    const auto text = [](std::size_t bytes) { return std::string(bytes, 'w'); };
    // "pc" is the lobby key of every room here: 2 bytes of key.
    const std::size_t lobbyRoom = kMaxLobbyPropertyBytes - 2;
    struct Step {
        bool joiner =
            false; ///< done by the member who joined (knows the lobby keys from the server)
        net::Properties change;
        bool accepted = false;
    };
    struct WeightCase {
        const char* what = "";
        net::Properties created;
        std::vector<Step> steps;
    };
    // A property weighs its key plus its text. In the last case a and b weigh 8001 each, 16002
    // together. A text for c that fills the rest is over by the one byte of its key, and one byte
    // less meets the limit exactly. That last step also shows that a refused change is not
    // counted.
    const std::vector<WeightCase> cases = {
        {"lobby text at the limit", {{"pc", text(lobbyRoom)}}, {}},
        {"lobby text over the limit at creation", {{"pc", text(lobbyRoom + 1)}}, {}},
        {"lobby text grown past the limit by the joiner",
         {{"pc", text(10)}},
         {{true, {{"pc", text(lobbyRoom + 1)}}, false}, {true, {{"pc", text(lobbyRoom)}}, true}}},
        {"hidden keys may weigh more than the lobby's",
         {{"pc", text(10)}},
         {{false, {{"a", text(8000)}}, true}, {true, {{"b", text(8000)}}, true}}},
        {"the room's whole weight, reached by two changes queued together",
         {},
         {{false, {{"a", text(8000)}}, true},
          {false, {{"b", text(8000)}}, true},
          {false, {{"c", text(kMaxRoomPropertyBytes - 16002)}}, false}, // one byte over
          {false, {{"c", text(kMaxRoomPropertyBytes - 16002 - 1)}}, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypeParam harness;
        auto& host = harness.connected("host");
        auto& guest = harness.connected("guest");
        net::RoomOptions options;
        options.customRoomProperties = c.created;
        options.customRoomPropertiesForLobby = {"pc"};
        // Only "pc" counts toward the lobby limit. Its 2 bytes plus lobbyRoom meet the limit
        // exactly and fit; lobbyRoom + 1 is one byte over, so createRoom must refuse.
        const bool fits = protocol::lobbyPropertyBytes(c.created, std::set<std::string>{"pc"}) <=
                          kMaxLobbyPropertyBytes;
        ASSERT_EQ(host.rooms->createRoom(std::string("r"), options), fits);
        if (!fits) {
            EXPECT_NE(host.rooms->lastError().find("create_room"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(harness.runUntil([&] { return host.rooms->inRoom(); }));
        ASSERT_TRUE(guest.rooms->joinRoom("r"));
        ASSERT_TRUE(harness.runUntil([&] { return guest.rooms->inRoom(); }));
        // Accepted steps add to this or overwrite it, as the joiner's longer "pc" does; refused
        // ones leave it as it was.
        auto expected = c.created;
        // No client is serviced between the steps, so a client has to weigh its own changes that
        // are still queued along with those the room already has.
        for (const auto& step : c.steps) {
            auto& who = step.joiner ? guest : host;
            EXPECT_EQ(who.rooms->setRoomProperties(step.change), step.accepted);
            if (step.accepted)
                for (const auto& [key, value] : step.change)
                    expected[key] = value;
            else
                EXPECT_NE(who.rooms->lastError().find("set_props"), std::string::npos);
        }
        // Waits on the host's copy, then compares the guest's, so both members must end up with
        // the same properties.
        ASSERT_TRUE(harness.runUntil([&] { return host.rooms->roomProperties() == expected; }));
        harness.settle();
        EXPECT_EQ(brief(guest.rooms->roomProperties()), brief(expected));
    }
}

TYPED_TEST(FrameLimit, ChatMessagesOverTheirLimitsAreRefusedAtTheCall) {
    struct ChatCase {
        const char* what = nullptr;
        std::function<bool(net::ChatClient&)> call;
        bool accepted = false;
        std::size_t delivered = 0; ///< private messages b receives
    };
    const std::vector<ChatCase> chatCases = {
        {"private message at its limit",
         [](net::ChatClient& c) {
             return c.sendPrivateMessage("b", std::string(protocol::kMaxPrivateMessageBytes, 'm'));
         },
         true, 1},
        {"private message over its limit",
         [](net::ChatClient& c) {
             return c.sendPrivateMessage("b",
                                         std::string(protocol::kMaxPrivateMessageBytes + 1, 'm'));
         },
         false, 0},
        {"status message over its limit",
         [](net::ChatClient& c) {
             return c.setOnlineStatus(2, std::string(protocol::kMaxStatusMessageBytes + 1, 's'));
         },
         false, 0},
        {"ten 1 KB private messages in one game frame",
         [](net::ChatClient& c) {
             bool all = true;
             // The send stands to the left of &&, so all ten are tried even if one is refused;
             // with the sides swapped the first refusal would skip the rest.
             for (int i = 0; i < 10; ++i)
                 all = c.sendPrivateMessage("b", std::string(1024, static_cast<char>('a' + i))) &&
                       all;
             return all;
         },
         true, 10},
    };
    for (const auto& c : chatCases) {
        SCOPED_TRACE(c.what);
        TypeParam harness;
        auto& a = harness.connected("a", true);
        auto& b = harness.connected("b", true);
        EXPECT_EQ(c.call(*a.chat), c.accepted);
        // The client is new in each case, so an error text can only come from this call: none when
        // accepted, some when refused.
        EXPECT_EQ(a.chat->lastError().empty(), c.accepted) << a.chat->lastError();
        // rfind from position 0 matches only at the start of a line, so this counts private
        // messages from a and no other log lines.
        const auto received = [&] {
            return static_cast<std::size_t>(
                std::count_if(b.chatLog.lines.begin(), b.chatLog.lines.end(),
                              [](const std::string& l) { return l.rfind("pm a ", 0) == 0; }));
        };
        if (c.delivered > 0) {
            EXPECT_TRUE(harness.runUntil([&] { return received() >= c.delivered; }));
        }
        // The wait above stops at the expected number, or is skipped when none is due; settling
        // first lets a surplus or refused message arrive and spoil the exact count.
        harness.settle();
        EXPECT_EQ(received(), c.delivered);
        EXPECT_TRUE(a.chat->isConnected()) << protocol::errorName(a.chatLog.lastError);
    }
}

} // namespace
} // namespace testing_net
