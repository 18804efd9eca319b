// Bad frames, floods and silence: the sender is told or dropped; everyone else plays on.

#include <gtest/gtest.h>

#include "protocol/limits.h"
#include "protocol/messages.h"
#include "tests/server/harness.h"

namespace testing_net {
namespace {

using net::ErrorCode;

/// A raw connection that speaks frames directly, as a broken or hostile client would.
struct RawClient {
    // The handlers set in the constructor capture this, so a RawClient has to stay at one address.
    // Tests that keep several hold them through unique_ptr, because a copy would share the
    // endpoint and its destructor would cut the link under the original.
    std::shared_ptr<net::MemoryEndpoint> endpoint;
    // Whole frames in order of arrival. One frame may carry several messages, one per line, so
    // readers split it before decoding.
    std::vector<std::string> received;
    bool closed = false;

    RawClient(net::MemoryNetwork& network, const std::string& address,
              const std::string& from = "127.0.0.1")
        : endpoint(network.connect(address)) {
        endpoint->setClientAddress(from);
        endpoint->setHandlers([this](std::string frame) { received.push_back(std::move(frame)); },
                              [this] { closed = true; });
    }
    // Leaving scope ends the connection. ConnectionsPerUserAreCapped depends on this when it
    // resets a client to free a place.
    ~RawClient() { endpoint->cut(); }

    /// The server's error frames, decoded.
    std::vector<protocol::Error> errors() const {
        // Rebuilt from the received frames on each call, so a test may ask again after more
        // traffic. Lines that don't decode and messages of other kinds are skipped. A caller that
        // takes back() must know there is at least one error.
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

    /// How each join or create went, in order: None when it got in, else the refusal.
    std::vector<ErrorCode> attempts() const {
        // Two refused joins followed by a good one give, for example, {RoomMissing, RoomMissing,
        // None}. Errors answering other operations are left out, so a test can compare the whole
        // list.
        std::vector<ErrorCode> out;
        for (const auto& frame : received)
            protocol::forEachLine(frame, [&](std::string_view line) {
                auto decoded = protocol::decodeServerMessage(line);
                const auto* message = std::get_if<protocol::ServerMessage>(&decoded);
                // Returns from the lambda only: this line is skipped and the scan goes on with the
                // next one.
                if (!message)
                    return;
                if (std::holds_alternative<protocol::RoomJoined>(*message))
                    out.push_back(ErrorCode::None);
                if (const auto* error = std::get_if<protocol::Error>(message))
                    if (error->op == "join_room" || error->op == "create_room")
                        out.push_back(error->code);
            });
        return out;
    }
};

// Taking the ClientMessage variant lets callers pass a concrete message such as JoinRoom and have
// it converted.
std::string encoded(const protocol::ClientMessage& message) {
    return protocol::encode(message);
}

std::string joinFrame(const std::string& room) {
    return encoded(protocol::JoinRoom{room});
}

std::string createFrame(const std::string& room) {
    // Everything but the name keeps its default, so a refusal of this frame comes down to the
    // name.
    protocol::CreateRoom create;
    create.name = room;
    return encoded(create);
}

/// The same line n times, as one frame.
std::string repeated(const std::string& line, int n) {
    // Each copy ends in a newline, the last one too, so a caller can append a different message to
    // the result and still have one message per line.
    std::string frame;
    for (int i = 0; i < n; ++i)
        frame += line + "\n";
    return frame;
}

// Each test gets a new fixture and with it a new server, so connection counts and rate budgets
// don't carry over. The server runs on Config{}, and the tests take the figures they expect from
// server::Limits{}.
class BadInput : public ::testing::Test {
protected:
    BadInput()
        : harness(server::Config{}, net::LinkQuality{std::chrono::milliseconds(5), {}, 0, {}}) {}

    // The token is issued for the same user that the message names. The service is Rooms, which is
    // why a chat operation sent after this greeting is an unknown one.
    std::string hello(const std::string& user) {
        return protocol::encode(protocol::ClientMessage{
            protocol::Hello{protocol::Service::Rooms, user, harness.token(user), "1.4"}});
    }

    /// Two devices playing in their own room.
    void startBystanders() {
        // Device a creates the room and so plays as number 1, which the "from 1" in
        // expectBystandersStillPlay relies on. Waiting until it is inside keeps b's join from
        // reaching the server ahead of the room.
        auto& a = harness.connected("bystander-a");
        auto& b = harness.connected("bystander-b");
        ASSERT_TRUE(a.rooms->createRoom(std::string("quiet"), {}));
        ASSERT_TRUE(harness.runUntil([&] { return a.rooms->inRoom(); }));
        ASSERT_TRUE(b.rooms->joinRoom("quiet"));
        ASSERT_TRUE(harness.runUntil([&] { return b.rooms->inRoom(); }));
        // Borrowed from the harness. Both stay null in tests that don't call startBystanders, so
        // expectBystandersStillPlay needs that call first.
        bystanderA = &a;
        bystanderB = &b;
    }

    // Needs a value not used before in the same test: the log keeps old lines, and a repeated
    // value would match an earlier event even if this one got lost. A value of 3 waits for "event
    // 50 int:3 from 1".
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

// Every case gets a connection and a user of its own, and the bystanders must pass an event after
// each one, so damage that spreads is pinned to the case that caused it.
TEST_F(BadInput, EachBadFrameIsAnsweredOrDroppedAndOthersPlayOn) {
    startBystanders();
    const auto limits = server::Limits{};
    struct Case {
        const char* what;
        bool authenticate;
        std::vector<std::string> frames;
        // Compared with the last error only, since a case may collect several: the flood ending in
        // empty frames can draw MalformedFrame answers before RateLimited.
        ErrorCode expected;
        bool closes;
    };
    // One byte over the limit and nothing but blanks. Within the limit such a frame would count as
    // malformed, so the FrameTooLarge answer shows that size is judged before content.
    const std::string oversize(limits.maxFrameBytes + 1, ' ');
    std::string flood;
    // Ten pings more than the burst, all in a single frame, so the limit has to count messages and
    // not frames.
    for (int i = 0; i < static_cast<int>(limits.messageBurst) + 10; ++i)
        flood += "{\"op\":\"ping\"}\n";
    // Nearly the whole burst in pings, then empty frames: each of those counts as well.
    std::vector<std::string> pingsThenEmpty = {
        repeated(R"({"op":"ping"})", static_cast<int>(limits.messageBurst) - 5)};
    // Grows the list from one frame to seven. That makes burst - 5 pings and 6 empty frames, or
    // burst + 1 messages, one too many even without the hello. The empty frames must stay within
    // maxProtocolErrors, or the connection would end on MalformedFrame instead.
    pingsThenEmpty.resize(pingsThenEmpty.size() + 6, "");
    // A single mistake by a greeted client is answered and the connection stays open. It ends on
    // an oversized frame, a flood, more than maxProtocolErrors bad messages, or anything but a
    // hello as the first message. The cases of maxProtocolErrors + 1 frames hit that limit with
    // their last frame.
    const std::vector<Case> cases = {
        {"not json", true, {"{nope"}, ErrorCode::MalformedFrame, false},
        {"empty frame", true, {""}, ErrorCode::MalformedFrame, false},
        {"blank lines", true, {"\n\n\n"}, ErrorCode::MalformedFrame, false},
        {"empty frames without end", true,
         std::vector<std::string>(limits.maxProtocolErrors + 1, ""), ErrorCode::MalformedFrame,
         true},
        {"frames of blank lines without end", true,
         std::vector<std::string>(limits.maxProtocolErrors + 1,
                                  std::string(limits.maxFrameBytes, '\n')),
         ErrorCode::MalformedFrame, true},
        {"flood ending in empty frames", true, pingsThenEmpty, ErrorCode::RateLimited, true},
        {"empty frame before hello", false, {""}, ErrorCode::NotAuthenticated, true},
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
    // Names the user and supplies the event value. The first case greets as raw-0 and then sends
    // the bystanders' event with 1, so neither repeats.
    int32_t round = 0;
    for (const auto& c : cases) {
        RawClient raw(harness.network(), harness.address());
        if (c.authenticate)
            raw.endpoint->send(hello("raw-" + std::to_string(round)));
        // Sent without waiting for the answer to the hello. The link keeps order, so the server
        // has handled the greeting by the time these arrive.
        for (const auto& frame : c.frames)
            raw.endpoint->send(frame);
        harness.settle();
        const auto errors = raw.errors();
        ASSERT_FALSE(errors.empty()) << c.what;
        EXPECT_EQ(errors.back().code, c.expected) << c.what;
        // The fatal flag and the actual close are checked against the same column: a client told
        // that an error is fatal must also be cut, and one told otherwise must not be.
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
    // Raw endpoints send nothing by themselves, so both of these are truly silent, apart from the
    // one hello below.
    RawClient silentBeforeHello(harness.network(), harness.address());
    RawClient silentAfterHello(harness.network(), harness.address());
    silentAfterHello.endpoint->send(hello("quiet-one"));
    // Goes 200 ms past the handshake limit. The greeted client must outlive this, so the test
    // needs idleTimeout to be longer than handshakeTimeout plus that margin.
    harness.advance(std::chrono::milliseconds(server::Limits{}.handshakeTimeout) +
                    std::chrono::milliseconds(200));
    ASSERT_TRUE(silentBeforeHello.closed);
    EXPECT_EQ(silentBeforeHello.errors().back().code, ErrorCode::HandshakeTimeout);
    EXPECT_FALSE(silentAfterHello.closed);
    // By now the greeted client has been quiet for handshakeTimeout + 200 ms + idleTimeout, which
    // is past its limit whatever the two settings are.
    harness.advance(std::chrono::milliseconds(server::Limits{}.idleTimeout));
    ASSERT_TRUE(silentAfterHello.closed);
    EXPECT_EQ(silentAfterHello.errors().back().code, ErrorCode::IdleTimeout);
    // Real clients ping on their own and stay.
    EXPECT_TRUE(bystanderA->rooms->inRoom());
    expectBystandersStillPlay(1);
}

// A greeted connection that went quiet first leaves the server nothing due until its idle
// time-out; whatever another connection does meanwhile is still timed on that connection's own.
TEST(TimeOuts, EachConnectionIsTimedOnItsOwnClock) {
    using std::chrono::milliseconds;
    // Plain millisecond counts, so the table below can add them to its start times.
    const int handshake = static_cast<int>(server::Limits{}.handshakeTimeout.count());
    const int idle = static_cast<int>(server::Limits{}.idleTimeout.count());
    struct Case {
        const char* what;
        int opensAt; ///< ms after the quiet one greeted
        bool greets;
        int speaksAt; ///< ms; -1: never after its hello
        ErrorCode code;
        int dueAt; ///< ms
    };
    // The deadline runs from opening for a client that never greets, and from its last message for
    // one that did. In the third case the ping at 6000 moves the deadline from idle to 6000 +
    // idle.
    const std::vector<Case> cases{
        {"opens later and never greets", 4000, false, -1, ErrorCode::HandshakeTimeout,
         4000 + handshake},
        {"opens later, greets, then is silent", 4000, true, -1, ErrorCode::IdleTimeout,
         4000 + idle},
        {"greets, speaks later, then is silent", 0, true, 6000, ErrorCode::IdleTimeout,
         6000 + idle},
    };
    for (const Case& c : cases) {
        // A server per case, so that time zero is the moment the quiet connection greets.
        MemoryHarness harness(server::Config{}, net::LinkQuality{milliseconds(5), {}, 0, {}});
        const auto hello = [&harness](const std::string& user) {
            return protocol::encode(protocol::ClientMessage{
                protocol::Hello{protocol::Service::Rooms, user, harness.token(user), "1.4"}});
        };
        // Greets first and then stays silent, so its far-off idle time-out is what the server is
        // waiting for when the subject turns up with a deadline of its own.
        RawClient quiet(harness.network(), harness.address());
        quiet.endpoint->send(hello("quiet-one"));
        harness.advance(milliseconds(c.opensAt));
        RawClient subject(harness.network(), harness.address());
        if (c.greets)
            subject.endpoint->send(hello("subject"));
        if (c.speaksAt >= 0) {
            harness.advance(milliseconds(c.speaksAt - c.opensAt));
            subject.endpoint->send(protocol::encode(protocol::ClientMessage{protocol::Ping{}}));
        }
        // The time reached so far. The -1 of a client that never speaks again loses to opensAt, so
        // the first case gives 4000 and the third gives max(0, 6000) = 6000.
        const int elapsed = std::max(c.opensAt, c.speaksAt);
        // Stops 100 ms before the deadline, and the next step ends 100 ms after it. The close must
        // fall inside that window: early fails the first check, late the second.
        harness.advance(milliseconds(c.dueAt - elapsed - 100));
        EXPECT_FALSE(subject.closed) << c.what << ": cut early";
        harness.advance(milliseconds(200));
        ASSERT_TRUE(subject.closed) << c.what << ": not cut when due";
        EXPECT_EQ(subject.errors().back().code, c.code) << c.what;
        // The quiet connection is due at idle, counted from zero, so it must be gone exactly when
        // the subject's deadline lies beyond that. At 4000 + idle it is closed too.
        EXPECT_EQ(quiet.closed, c.dueAt > idle) << c.what;
    }
}

TEST_F(BadInput, ConnectionsPerUserAreCapped) {
    const int cap = server::Limits{}.connectionsPerUser;
    std::vector<std::unique_ptr<RawClient>> clients;
    // Runs to cap inclusive and so opens cap + 1 connections for one user. The hellos go out in
    // index order, which makes the last client the one that is refused.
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
    // The server has to notice the cut first; otherwise the old connection would still be counted
    // and the new one refused.
    harness.settle();
    RawClient again(harness.network(), harness.address());
    again.endpoint->send(hello("greedy"));
    harness.settle();
    EXPECT_FALSE(again.closed);
}

// For each target the prober befriends it and writes to it, and then its whole log is compared. A
// user who never existed, one who hides and one who left must produce the same two lines.
TEST_F(BadInput, APrivateMessageCannotTellInvisibleFromOffline) {
    auto& prober = harness.connected("prober", true);
    struct Case {
        const char* target;
        bool connects;
        int status; ///< set once connected
        const char* statusMessage;
        bool leaves;
    };
    // Every case has its own target name, since the prober keeps its earlier friends and a reused
    // name could bring a status line from a previous case.
    const std::vector<Case> cases = {
        {"never-here", false, 0, "", false},
        {"hiding", true, net::ChatUserStatus::Invisible, "", false},
        {"hiding-busy", true, net::ChatUserStatus::Invisible, "do not disturb", false},
        {"gone", true, net::ChatUserStatus::Online, "", true},
    };
    for (const auto& c : cases) {
        const std::string target = c.target;
        if (c.connects) {
            auto& receiver = harness.connected(target, true);
            // The status is settled before the prober asks. A change still on its way could show
            // up as a second status line and fail the exact comparison.
            ASSERT_TRUE(receiver.chat->setOnlineStatus(c.status, c.statusMessage));
            harness.settle();
            if (c.leaves)
                harness.remove(receiver);
            harness.settle();
        }
        // Drops the lines of connecting and of earlier cases, so that one line too many or too few
        // in this case is noticed.
        prober.chatLog.lines.clear();
        ASSERT_TRUE(prober.chat->addFriends({target}));
        ASSERT_TRUE(prober.chat->sendPrivateMessage(target, "are you there?"));
        harness.settle();
        EXPECT_EQ(prober.chatLog.lines,
                  (std::vector<std::string>{"status " + target + " 0",
                                            "pm prober prober:" + target + " are you there?"}))
            << target;
    }
}

TEST_F(BadInput, EveryFailureAtARoomNameCountsAgainstTheGuesser) {
    startBystanders(); // "quiet" is open with free places
    // Their owners are real clients, which keep their connections alive while time passes.
    net::RoomOptions shut;
    // Four places with only the owner inside: the closed flag is the one reason to refuse. The
    // packed room is the reverse, open but filled by its owner alone.
    shut.maxPlayers = 4;
    shut.isOpen = false;
    net::RoomOptions packed;
    packed.maxPlayers = 1;
    for (const auto& [name, options] : {std::pair{"shut", shut}, std::pair{"packed", packed}}) {
        auto& owner = harness.connected(std::string(name) + "-owner");
        ASSERT_TRUE(owner.rooms->createRoom(std::string(name), options));
        ASSERT_TRUE(harness.runUntil([&] { return owner.rooms->inRoom(); }));
    }
    const auto limits = server::Limits{};
    const int burst = static_cast<int>(limits.nameFailuresPerUserBurst);
    struct Case {
        const char* what;
        std::string attempt;
        ErrorCode answer;
    };
    // Four ways to fail on a name, a create among them. Each must use up the same budget, or the
    // free one could be used to probe names without limit.
    const std::vector<Case> cases = {
        {"missing", joinFrame("12345678"), ErrorCode::RoomMissing},
        {"closed", joinFrame("shut"), ErrorCode::RoomClosed},
        {"full", joinFrame("packed"), ErrorCode::RoomFull},
        {"taken", createFrame("quiet"), ErrorCode::NameTaken},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto who = "guesser-" + std::to_string(++n);
        RawClient guesser(harness.network(), harness.address(), "10.0.1." + std::to_string(n));
        guesser.endpoint->send(hello(who));
        // Exactly as many failures as the budget holds, then a join that would succeed. With a
        // burst of 3 the missing-room case expects RoomMissing three times and then RateLimited.
        guesser.endpoint->send(repeated(c.attempt, burst) + joinFrame("quiet"));
        harness.settle();
        // Past the budget even a room that exists is refused, so the answer tells nothing.
        auto expected = std::vector<ErrorCode>(burst, c.answer);
        expected.push_back(ErrorCode::RateLimited);
        EXPECT_EQ(guesser.attempts(), expected) << c.what;
        // Unlike a message flood, an exhausted name budget refuses the attempt and leaves the
        // connection open.
        EXPECT_FALSE(guesser.closed) << c.what;
        // The budget refills with time.
        harness.advance(std::chrono::milliseconds(
            static_cast<int>(1000 / limits.nameFailuresPerUserPerSecond) + 100));
        // The wait above is the time it takes to earn one attempt, plus 100 ms: at half an attempt
        // per second that is 2100 ms. One is enough, because this join names an open room.
        guesser.endpoint->send(joinFrame("quiet"));
        harness.settle();
        expected.push_back(ErrorCode::None);
        EXPECT_EQ(guesser.attempts(), expected) << c.what;
    }
    expectBystandersStillPlay(1);
}

TEST_F(BadInput, TheNameGuessingBudgetIsPerUserAndPerAddress) {
    const auto limits = server::Limits{};
    const int userBurst = static_cast<int>(limits.nameFailuresPerUserBurst);
    const int addressBurst = static_cast<int>(limits.nameFailuresPerAddressBurst);
    RawClient guesser(harness.network(), harness.address(), "10.0.0.1");
    guesser.endpoint->send(hello("guesser"));
    // Spends the user's budget to the last attempt without going over, so every answer is still
    // RoomMissing. The address has paid for the same failures but has a larger budget.
    guesser.endpoint->send(repeated(joinFrame("12345678"), userBurst));
    harness.settle();
    ASSERT_EQ(guesser.attempts(), std::vector<ErrorCode>(userBurst, ErrorCode::RoomMissing));
    struct Case {
        const char* what;
        const char* user;
        const char* from;
        ErrorCode answer;
    };
    // The refusal follows the user to a new connection and a new address. The neighbour shares the
    // spent user's address and still gets a real answer, because the address budget has room left.
    const std::vector<Case> cases = {
        {"same user, new connection", "guesser", "10.0.0.1", ErrorCode::RateLimited},
        {"same user, another address", "guesser", "10.0.0.2", ErrorCode::RateLimited},
        {"another user, same address", "neighbour", "10.0.0.1", ErrorCode::RoomMissing},
        {"another user, another address", "stranger", "10.0.0.3", ErrorCode::RoomMissing},
    };
    for (const auto& c : cases) {
        RawClient client(harness.network(), harness.address(), c.from);
        client.endpoint->send(hello(c.user));
        client.endpoint->send(joinFrame("12345678"));
        harness.settle();
        EXPECT_EQ(client.attempts(), std::vector<ErrorCode>{c.answer}) << c.what;
    }

    // Many users behind one address share its (larger) budget.
    std::vector<std::unique_ptr<RawClient>> crowd;
    // Adds users until their failures together reach the address budget: with 10 per user and 30
    // per address, three of them. The address budget must be a multiple of the user budget, or the
    // last member would be refused partway and fail the check below.
    for (int spent = 0; spent < addressBurst; spent += userBurst) {
        crowd.push_back(
            std::make_unique<RawClient>(harness.network(), harness.address(), "10.0.9.9"));
        crowd.back()->endpoint->send(hello("crowd-" + std::to_string(crowd.size())));
        crowd.back()->endpoint->send(repeated(joinFrame("12345678"), userBurst));
    }
    // A user with an untouched budget of its own, so only the address can be the reason for its
    // refusal.
    RawClient late(harness.network(), harness.address(), "10.0.9.9");
    late.endpoint->send(hello("late"));
    late.endpoint->send(joinFrame("12345678"));
    // The same user from another address. Its RoomMissing shows that the refusal of late belonged
    // to the address and not to the user.
    RawClient elsewhere(harness.network(), harness.address(), "10.0.9.8");
    elsewhere.endpoint->send(hello("late"));
    elsewhere.endpoint->send(joinFrame("12345678"));
    // Everything is queued before this one settle, which leaves the address budget little time to
    // refill ahead of late's attempt.
    harness.settle();
    for (const auto& member : crowd)
        EXPECT_EQ(member->attempts(), std::vector<ErrorCode>(userBurst, ErrorCode::RoomMissing));
    EXPECT_EQ(late.attempts(), std::vector<ErrorCode>{ErrorCode::RateLimited});
    EXPECT_EQ(elsewhere.attempts(), std::vector<ErrorCode>{ErrorCode::RoomMissing});
}

// The lobby keys name which of the properties the lobby may see; the rest count only towards the
// room's own limit.
std::string createWith(const std::string& room, const protocol::Properties& props,
                       std::vector<std::string> lobbyKeys) {
    protocol::CreateRoom create;
    create.name = room;
    create.props = props;
    create.lobbyKeys = std::move(lobbyKeys);
    return encoded(create);
}

std::string setProps(const std::string& key, const std::string& text) {
    return encoded(protocol::SetProperties{{{key, protocol::PropertyValue(text)}}});
}

TEST_F(BadInput, HeavyRoomPropertiesAreRefusedWithTheLimitNamed) {
    startBystanders();
    const auto text = [](std::size_t bytes) { return std::string(bytes, 'h'); };
    struct Case {
        const char* what;
        std::vector<std::string> frames;
        const char* says;
    };
    // Keys count as well as text: in the first case the text alone fills the lobby limit and the
    // two bytes of "pc" exceed it. In the last, 8000 + 8000 bytes are accepted and 500 more are
    // refused, so the limit applies to the room's total and not to a single change.
    const std::vector<Case> cases = {
        {"lobby-visible text over the limit at creation",
         {createWith("a", {{"pc", text(protocol::kMaxLobbyPropertyBytes)}}, {"pc"})},
         "lobby-visible"},
        {"lobby-visible texts over the limit together",
         {createWith("b", {{"p1", text(1100)}, {"p2", text(1100)}}, {"p1", "p2"})},
         "lobby-visible"},
        {"lobby-visible text grown past the limit",
         {createWith("c", {{"pc", text(10)}}, {"pc"}),
          setProps("pc", text(protocol::kMaxLobbyPropertyBytes))},
         "lobby-visible"},
        {"room properties past the limit over several changes",
         {createWith("d", {{"a", text(8000)}}, {}), setProps("b", text(8000)),
          setProps("c", text(500))},
         "room properties"},
    };
    int n = 0;
    for (const auto& c : cases) {
        RawClient heavy(harness.network(), harness.address());
        heavy.endpoint->send(hello("heavy-" + std::to_string(++n)));
        for (const auto& frame : c.frames)
            heavy.endpoint->send(frame);
        harness.settle();
        const auto errors = heavy.errors();
        // Exactly one error means that the frames leading up to the refused one were accepted.
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors.back().code, ErrorCode::BadField) << c.what;
        EXPECT_NE(errors.back().message.find(c.says), std::string::npos) << errors.back().message;
        EXPECT_FALSE(errors.back().fatal) << c.what;
        EXPECT_FALSE(heavy.closed) << c.what;
        expectBystandersStillPlay(n);
    }
}

TEST(BadInputLobby, WhatALobbyMemberReceivesGrowsWithTheChangesNotWithTheRooms) {
    // Must stay at 26 or below, since each change fills its text with the next letter from 'a'.
    // Neighbouring texts then always differ, so every one is a real change.
    constexpr int kChanges = 20;
    // The heaviest entry a room may show: its lobby key ("pc") and text at the limit.
    const std::size_t heaviest = protocol::kMaxLobbyPropertyBytes - 2;
    std::vector<double> perChange;
    // Runs the same changes among 4 and then 64 rooms. The results land in perChange[0] and
    // perChange[1] and are compared at the end.
    for (const int rooms : {4, 64}) {
        MemoryHarness harness(server::Config{},
                              net::LinkQuality{std::chrono::milliseconds(5), {}, 0, {}});
        const auto hello = [&](const std::string& user) {
            return protocol::encode(protocol::ClientMessage{
                protocol::Hello{protocol::Service::Rooms, user, harness.token(user), "1.4"}});
        };
        std::vector<std::unique_ptr<RawClient>> owners;
        for (int i = 0; i < rooms; ++i) {
            owners.push_back(std::make_unique<RawClient>(harness.network(), harness.address()));
            owners.back()->endpoint->send(hello("owner-" + std::to_string(i)));
            owners.back()->endpoint->send(createWith("room-" + std::to_string(i),
                                                     {{"pc", std::string(heaviest, 'o')}}, {"pc"}));
        }
        RawClient member(harness.network(), harness.address());
        member.endpoint->send(hello("member"));
        harness.settle();
        member.endpoint->send(encoded(protocol::JoinLobby{}));
        harness.settle();
        ASSERT_FALSE(member.received.empty());
        // The member joined after the rooms were made, so its first listing grows with their
        // number. Counting starts behind it.
        const auto before = member.received.size();

        // One owner changes its lobby text again and again, each change in a push of its own.
        auto& attacker = *owners.front();
        for (int i = 0; i < kChanges; ++i) {
            attacker.endpoint->send(
                setProps("pc", std::string(heaviest, static_cast<char>('a' + i))));
            // Enough time for each change to be pushed alone. Merged pushes would break the count
            // of kChanges frames below.
            harness.advance(std::chrono::milliseconds(150));
        }
        ASSERT_TRUE(attacker.errors().empty()) << attacker.errors().front().message;
        std::size_t bytes = 0;
        for (auto i = before; i < member.received.size(); ++i)
            bytes += member.received[i].size();
        EXPECT_EQ(member.received.size() - before, static_cast<std::size_t>(kChanges)) << rooms;
        EXPECT_FALSE(member.closed);
        perChange.push_back(static_cast<double>(bytes) / kChanges);
        // One entry and its framing per change.
        EXPECT_LE(perChange.back(), static_cast<double>(protocol::kMaxLobbyPropertyBytes + 200))
            << rooms << " rooms";
    }
    // Resending the whole list on each change would cost about 16 times as much with 64 rooms; 16
    // bytes is all the difference allowed.
    EXPECT_LE(perChange[1], perChange[0] + 16) << "16 times the rooms cost more per change";
}

TEST(BadInputWebSocket, FrameOverTheLimitIsRefusedAtTheSocket) {
    server::Config config;
    // Lowered so that an ordinary event can exceed it: the 2000 characters sent below are too many
    // whatever their framing adds.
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
    // raiseEvent returned true because the client accepted the event for sending. The server's
    // refusal shows up only afterwards, as a lost connection.
    ASSERT_TRUE(harness.runUntil([&] { return !big.rooms->isConnected(); }));
    ASSERT_TRUE(a.rooms->raiseEvent(2, int32_t{5}));
    EXPECT_TRUE(harness.runUntil([&] { return b.roomsLog.has("event 2 int:5 from 1"); }));
}

} // namespace
} // namespace testing_net
