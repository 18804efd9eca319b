// Bad frames, floods and silence: the sender is told or dropped; everyone else plays on.

#include <gtest/gtest.h>

#include "protocol/messages.h"
#include "tests/server/harness.h"

namespace testing_net {
namespace {

using net::ErrorCode;

/// A raw connection that speaks frames directly, as a broken or hostile client would.
struct RawClient {
    std::shared_ptr<net::MemoryEndpoint> endpoint;
    std::vector<std::string> received;
    bool closed = false;

    RawClient(net::MemoryNetwork& network, const std::string& address)
        : endpoint(network.connect(address)) {
        endpoint->setHandlers([this](std::string frame) { received.push_back(std::move(frame)); },
                              [this] { closed = true; });
    }
    ~RawClient() { endpoint->cut(); }

    /// The server's error frames, decoded.
    std::vector<protocol::Error> errors() const {
        std::vector<protocol::Error> out;
        for (const auto& frame : received)
            protocol::forEachLine(frame, [&](std::string_view line) {
                auto decoded = protocol::decodeServerMessage(line);
                if (auto* message = std::get_if<protocol::ServerMessage>(&decoded))
                    if (auto* error = std::get_if<protocol::Error>(message))
                        out.push_back(*error);
            });
        return out;
    }
};

class BadInput : public ::testing::Test {
protected:
    BadInput()
        : harness(server::Config{}, net::LinkQuality{std::chrono::milliseconds(5), {}, 0, {}}) {}

    std::string hello(const std::string& user) {
        return protocol::encode(protocol::ClientMessage{
            protocol::Hello{protocol::Service::Rooms, user, harness.token(user), "1.4"}});
    }

    /// Two devices playing in their own room.
    void startBystanders() {
        auto& a = harness.connected("bystander-a");
        auto& b = harness.connected("bystander-b");
        ASSERT_TRUE(a.rooms->createRoom(std::string("quiet"), {}));
        ASSERT_TRUE(harness.runUntil([&] { return a.rooms->inRoom(); }));
        ASSERT_TRUE(b.rooms->joinRoom("quiet"));
        ASSERT_TRUE(harness.runUntil([&] { return b.rooms->inRoom(); }));
        bystanderA = &a;
        bystanderB = &b;
    }

    void expectBystandersStillPlay(int32_t value) {
        ASSERT_TRUE(bystanderA->rooms->raiseEvent(50, value));
        const auto line = "event 50 int:" + std::to_string(value) + " from 1";
        EXPECT_TRUE(harness.runUntil([&] { return bystanderB->roomsLog.has(line); }));
        EXPECT_TRUE(bystanderB->rooms->inRoom());
    }

    MemoryHarness harness;
    Device* bystanderA = nullptr;
    Device* bystanderB = nullptr;
};

TEST_F(BadInput, EachBadFrameIsAnsweredOrDroppedAndOthersPlayOn) {
    startBystanders();
    const auto limits = server::Limits{};
    struct Case {
        const char* what;
        bool authenticate;
        std::vector<std::string> frames;
        ErrorCode expected;
        bool closes;
    };
    const std::string oversize(limits.maxFrameBytes + 1, ' ');
    std::string flood;
    for (int i = 0; i < static_cast<int>(limits.messageBurst) + 10; ++i)
        flood += "{\"op\":\"ping\"}\n";
    const std::vector<Case> cases = {
        {"not json", true, {"{nope"}, ErrorCode::MalformedFrame, false},
        {"not an object", true, {"[1,2]"}, ErrorCode::MalformedFrame, false},
        {"unknown op", true, {R"({"op":"teleport"})"}, ErrorCode::UnknownOperation, false},
        {"wrong type",
         true,
         {R"({"op":"raise_event","code":"50","to":"others"})"},
         ErrorCode::BadField,
         false},
        {"code out of range",
         true,
         {R"({"op":"raise_event","code":256,"to":"all"})"},
         ErrorCode::BadField,
         false},
        {"chat op on rooms",
         true,
         {R"({"op":"set_status","status":2})"},
         ErrorCode::UnknownOperation,
         false},
        {"outsider sets props",
         true,
         {R"({"op":"set_props","props":{"quiet":1}})"},
         ErrorCode::NotInRoom,
         false},
        {"outsider closes room",
         true,
         {R"({"op":"set_room_flags","open":false})"},
         ErrorCode::NotInRoom,
         false},
        {"outsider raises",
         true,
         {R"({"op":"raise_event","code":1,"to":"all"})"},
         ErrorCode::NotInRoom,
         false},
        {"before hello", false, {R"({"op":"join_lobby"})"}, ErrorCode::NotAuthenticated, true},
        {"garbage before hello", false, {"\x01\x02"}, ErrorCode::NotAuthenticated, true},
        {"frame over the limit", true, {oversize}, ErrorCode::FrameTooLarge, true},
        {"flood", true, {flood}, ErrorCode::RateLimited, true},
        {"bad messages without end", true,
         std::vector<std::string>(limits.maxProtocolErrors + 1, "{}"), ErrorCode::MalformedFrame,
         true},
    };
    int32_t round = 0;
    for (const auto& c : cases) {
        RawClient raw(harness.network(), harness.address());
        if (c.authenticate)
            raw.endpoint->send(hello("raw-" + std::to_string(round)));
        for (const auto& frame : c.frames)
            raw.endpoint->send(frame);
        harness.settle();
        const auto errors = raw.errors();
        ASSERT_FALSE(errors.empty()) << c.what;
        EXPECT_EQ(errors.back().code, c.expected) << c.what;
        EXPECT_EQ(errors.back().fatal, c.closes) << c.what;
        EXPECT_EQ(raw.closed, c.closes) << c.what;
        expectBystandersStillPlay(++round);
    }
    // The outsider's attempts changed nothing in the room.
    EXPECT_TRUE(bystanderA->rooms->roomProperties().empty());
    EXPECT_TRUE(bystanderA->rooms->roomIsOpen());
}

TEST_F(BadInput, SilenceEndsTheConnection) {
    startBystanders();
    RawClient silentBeforeHello(harness.network(), harness.address());
    RawClient silentAfterHello(harness.network(), harness.address());
    silentAfterHello.endpoint->send(hello("quiet-one"));
    harness.advance(std::chrono::milliseconds(server::Limits{}.handshakeTimeout) +
                    std::chrono::milliseconds(200));
    ASSERT_TRUE(silentBeforeHello.closed);
    EXPECT_EQ(silentBeforeHello.errors().back().code, ErrorCode::HandshakeTimeout);
    EXPECT_FALSE(silentAfterHello.closed);
    harness.advance(std::chrono::milliseconds(server::Limits{}.idleTimeout));
    ASSERT_TRUE(silentAfterHello.closed);
    EXPECT_EQ(silentAfterHello.errors().back().code, ErrorCode::IdleTimeout);
    // Real clients ping on their own and stay.
    EXPECT_TRUE(bystanderA->rooms->inRoom());
    expectBystandersStillPlay(1);
}

TEST_F(BadInput, ConnectionsPerUserAreCapped) {
    const int cap = server::Limits{}.connectionsPerUser;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i <= cap; ++i) {
        clients.push_back(std::make_unique<RawClient>(harness.network(), harness.address()));
        clients.back()->endpoint->send(hello("greedy"));
    }
    harness.settle();
    for (int i = 0; i < cap; ++i)
        EXPECT_FALSE(clients[i]->closed) << i;
    ASSERT_TRUE(clients[cap]->closed);
    EXPECT_EQ(clients[cap]->errors().back().code, ErrorCode::TooManyConnections);
    // A freed place can be taken again.
    clients[0].reset();
    harness.settle();
    RawClient again(harness.network(), harness.address());
    again.endpoint->send(hello("greedy"));
    harness.settle();
    EXPECT_FALSE(again.closed);
}

TEST(BadInputWebSocket, FrameOverTheLimitIsRefusedAtTheSocket) {
    server::Config config;
    config.limits.maxFrameBytes = 1024;
    WebSocketHarness harness(config);
    auto& big = harness.connected("big");
    auto& a = harness.connected("a");
    auto& b = harness.connected("b");
    ASSERT_TRUE(a.rooms->createRoom(std::string("r"), {}));
    ASSERT_TRUE(harness.runUntil([&] { return a.rooms->inRoom(); }));
    ASSERT_TRUE(b.rooms->joinRoom("r"));
    ASSERT_TRUE(big.rooms->createRoom(std::string("big"), {}));
    ASSERT_TRUE(harness.runUntil([&] { return b.rooms->inRoom() && big.rooms->inRoom(); }));
    ASSERT_TRUE(big.rooms->raiseEvent(1, std::string(2000, 'x')));
    ASSERT_TRUE(harness.runUntil([&] { return !big.rooms->isConnected(); }));
    ASSERT_TRUE(a.rooms->raiseEvent(2, int32_t{5}));
    EXPECT_TRUE(harness.runUntil([&] { return b.roomsLog.has("event 2 int:5 from 1"); }));
}

} // namespace
} // namespace testing_net
