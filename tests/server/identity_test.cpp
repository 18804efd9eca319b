// Who may connect: only a token this server signed, unexpired, for that user and purpose.

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "tests/server/harness.h"

namespace testing_net {
namespace {

using net::ErrorCode;

/// Captures every server log line while alive.
class LogCapture {
public:
    // The sink keeps a reference to out_ and is shared with the default logger, so server lines
    // reach out_ with no change to the server. The level goes to Debug so that low-level lines are
    // captured too.
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
        spdlog::default_logger()->sinks().push_back(sink_);
        server::log::setLevel(server::log::Level::Debug);
    }
    ~LogCapture() {
        // The logger outlives this object, so the sink has to leave the logger's list before out_
        // is destroyed. Erasing by pointer value takes out this sink and leaves others in place.
        // The level ends at Off, not at whatever it was before.
        auto& sinks = spdlog::default_logger()->sinks();
        std::erase(sinks, sink_);
        server::log::setLevel(server::log::Level::Off);
    }
    std::string text() const { return out_.str(); }

private:
    // Declared before sink_, so the stream exists when the sink binds to it and is destroyed after
    // it.
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// The harness is the type parameter, so each test body below runs twice, once over the in-memory
// network and once over WebSocket, with a new harness each time.
template <typename H> class Identity : public ::testing::Test {
protected:
    H harness;
};

using Transports = ::testing::Types<MemoryHarness, WebSocketHarness>;
TYPED_TEST_SUITE(Identity, Transports);

TYPED_TEST(Identity, RefusesEveryTokenItDidNotIssueForThatUser) {
    // The base class depends on the template parameter, so the member is found only through
    // this->.
    auto& h = this->harness;
    // A key other than the server's. The token signed with it below has the right user and purpose
    // and a far expiry, which leaves the signature as the only reason to refuse it.
    const auto forgedKey = server::randomKey();
    const auto good = h.token("mallory");
    const auto dot = good.find('.');
    // The malformed cases are put together from the two halves of a valid token, so each differs
    // from an accepted one in its shape alone.
    const auto payload = good.substr(0, dot);
    const auto mac = good.substr(dot + 1);
    struct Case {
        const char* what;
        std::string token;
        ErrorCode expected;
    };
    const std::vector<Case> cases = {
        {"no token", "", ErrorCode::TokenMissing},
        {"forged", server::signToken(forgedKey, "mallory", server::kMultiplayerPurpose, INT32_MAX),
         ErrorCode::TokenInvalid},
        {"garbage", "not-a-token", ErrorCode::TokenInvalid},
        {"damaged", h.token("mallory") + "x", ErrorCode::TokenInvalid},
        {"expired", h.token("mallory", server::kMultiplayerPurpose, -1), ErrorCode::TokenExpired},
        {"another user's", h.token("alice"), ErrorCode::TokenWrongUser},
        {"wrong purpose", h.token("mallory", "session"), ErrorCode::TokenWrongPurpose},
        // Malformed shapes are refused before any of them reaches the MAC check.
        {"only a dot", ".", ErrorCode::TokenInvalid},
        {"empty payload", "." + mac, ErrorCode::TokenInvalid},
        {"empty mac", payload + ".", ErrorCode::TokenInvalid},
        {"no dot", payload + mac, ErrorCode::TokenInvalid},
        {"two dots", payload + "." + mac + ".", ErrorCode::TokenInvalid},
        {"dot in the payload", payload + "." + payload + "." + mac, ErrorCode::TokenInvalid},
        {"huge parts", std::string(700, 'A') + "." + std::string(700, 'A'),
         ErrorCode::TokenInvalid},
        {"huge payload", std::string(1000, 'A') + "." + mac, ErrorCode::TokenInvalid},
        {"one character parts", "A.A", ErrorCode::TokenInvalid},
        {"bad base64", "!!!!.????", ErrorCode::TokenInvalid},
        {"padded base64", payload + "==." + mac, ErrorCode::TokenInvalid},
        {"standard alphabet", "+/+/." + mac, ErrorCode::TokenInvalid},
        {"spaces around", " " + good + " ", ErrorCode::TokenInvalid},
        {"short mac", payload + "." + mac.substr(0, mac.size() / 2), ErrorCode::TokenInvalid},
    };
    LogCapture logs;
    for (const auto& c : cases) {
        // Each case gets a new device, so its logs start clean and an error from an earlier case
        // cannot satisfy the wait below.
        auto& d = h.device("mallory");
        d.rooms->connect({h.address(), "mallory", c.token, "1.4"});
        d.chat->connect({h.address(), "mallory", c.token, "1.4"});
        // Rooms and chat are separate connections that are refused independently, so the wait
        // needs both outcomes before either is checked.
        ASSERT_TRUE(h.runUntil([&] {
            return d.roomsLog.cause != net::DisconnectCause::None &&
                   d.chatLog.lastError != ErrorCode::None;
        })) << c.what;
        EXPECT_EQ(d.roomsLog.cause, net::DisconnectCause::Refused) << c.what;
        EXPECT_EQ(d.roomsLog.lastError, c.expected) << c.what;
        EXPECT_EQ(d.chatLog.lastError, c.expected) << c.what;
        EXPECT_EQ(d.roomsLog.connectedCount, 0) << c.what;
        EXPECT_FALSE(d.chatLog.connected) << c.what;
        h.remove(d);
    }
    // The server may notice the closed connections later than the devices are removed, so the
    // count is waited for, not read at once.
    ASSERT_TRUE(h.runUntil([&] { return h.core().connectionCount() == 0; }));
    EXPECT_EQ(h.core().roomCount(), 0u);
    const auto text = logs.text();
    // This also proves that the capture works: with an empty log the searches below would pass
    // without testing anything.
    EXPECT_NE(text.find("token_wrong_user"), std::string::npos); // refusals are logged...
    for (const auto& c : cases) {
        // Short tokens are skipped because they prove nothing: the empty one is found in every
        // text, and "." or "A.A" could turn up in an ordinary line. For the others the first 20
        // characters are enough to catch a token that was logged cut off.
        if (c.token.size() > 8) {
            EXPECT_EQ(text.find(c.token.substr(0, 20)), std::string::npos)
                << c.what; // ...tokens never
        }
    }
}

TYPED_TEST(Identity, EachConnectionIsKnownByItsPeersAddress) {
    auto& h = this->harness;
    LogCapture logs;
    h.connected("ann");
    auto& mallory = h.device("mallory");
    mallory.rooms->connect({h.address(), "mallory", "not-a-token", "1.4"});
    ASSERT_TRUE(h.runUntil([&] { return mallory.roomsLog.cause != net::DisconnectCause::None; }));
    const auto text = logs.text();
    for (const auto* event : {"event=connection_ready", "event=connection_refused"}) {
        const auto at = text.find(event);
        ASSERT_NE(at, std::string::npos) << event;
        // The slice runs from the event name to the end of its line, so the address must follow
        // the event on the same line. One from a neighbouring line does not count.
        const auto line = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(line.find(" addr=127.0.0.1"), std::string::npos) << line;
    }
}

TYPED_TEST(Identity, TheTokenDecidesTheNameOthersSee) {
    auto& h = this->harness;
    auto& alice = h.connected("alice");
    auto& bob = h.connected("bob");
    ASSERT_TRUE(alice.rooms->createRoom(std::string("r"), {}));
    ASSERT_TRUE(h.runUntil([&] { return alice.rooms->inRoom(); }));
    ASSERT_TRUE(bob.rooms->joinRoom("r"));
    // Alice's notice and Bob's own entry arrive separately, so both are awaited. Alice made the
    // room and is player 1, which makes Bob player 2 and fixes the order checked below.
    ASSERT_TRUE(
        h.runUntil([&] { return alice.roomsLog.has("entered 2 bob") && bob.rooms->inRoom(); }));
    ASSERT_EQ(bob.rooms->players().size(), 2u);
    EXPECT_EQ(bob.rooms->players()[0].userId, "alice");
    EXPECT_EQ(bob.rooms->players()[1].nickName, "bob");
}

TYPED_TEST(Identity, OnlyClientsOfTheSameVersionMeet) {
    auto& h = this->harness;
    auto& current = h.connected("current");
    auto& old = h.connected("old", false, "1.3");
    auto& watcher = h.connected("watcher", false, "1.3");
    ASSERT_TRUE(watcher.rooms->joinLobby());
    ASSERT_TRUE(current.rooms->createRoom(std::string("12345678"), {}));
    ASSERT_TRUE(h.runUntil([&] { return current.rooms->inRoom() && watcher.rooms->inLobby(); }));
    // A room that must not appear gives no event to wait for, so the traffic is left to settle
    // before the list is checked.
    h.settle();
    EXPECT_TRUE(watcher.rooms->roomList().empty());
    // The call returns true because the request was sent; the refusal comes later as an error. The
    // room does exist under that name, yet a client of another version is told it is missing.
    ASSERT_TRUE(old.rooms->joinRoom("12345678"));
    ASSERT_TRUE(h.runUntil([&] { return old.roomsLog.lastError != ErrorCode::None; }));
    EXPECT_EQ(old.roomsLog.lastError, ErrorCode::RoomMissing);
    // Without this reset the next wait would end at once on the earlier RoomMissing.
    old.roomsLog.lastError = ErrorCode::None;
    ASSERT_TRUE(old.rooms->joinRandomRoom({}));
    ASSERT_TRUE(h.runUntil([&] { return old.roomsLog.lastError != ErrorCode::None; }));
    EXPECT_EQ(old.roomsLog.lastError, ErrorCode::NoMatch);
}

} // namespace
} // namespace testing_net
