// The WebSocket transport under pressure: idle sockets that never say hello, readers that stop
// reading, and what one connection may hold.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>

#include "server/transport/outgoing_frames.h"
#include "server/transport/pre_hello_sockets.h"
#include "tests/server/harness.h"

namespace testing_net {
namespace {

using server::OutgoingFrames;
using server::PreHelloSockets;
using Kind = protocol::FrameKind;

server::SharedFrame frameOf(std::size_t size, char fill = 'x') {
    return std::make_shared<const std::string>(size, fill);
}

TEST(OutgoingFrames, EverythingHeldCountsAgainstTheCap) {
    struct Case {
        const char* what;
        std::vector<std::size_t> before; ///< queued, then one message taken into flight
        std::vector<std::size_t> after;  ///< queued while it is in flight
        std::size_t refusedAt;           ///< index into after that is refused, or after.size()
    };
    const std::vector<Case> cases = {
        {"room for everything", {100}, {100, 100}, 2},
        {"in flight still counts", {600}, {300, 200}, 1},
        {"exactly the cap", {500}, {500}, 1},
        {"a joined message counts whole", {200, 200, 200}, {300, 200}, 1},
    };
    for (const auto& c : cases) {
        OutgoingFrames out(1000);
        for (const auto size : c.before)
            ASSERT_TRUE(out.push(Kind::Text, frameOf(size))) << c.what;
        Kind kind{};
        out.take(kind);
        std::size_t refused = c.after.size();
        for (std::size_t i = 0; i < c.after.size() && refused == c.after.size(); ++i)
            if (!out.push(Kind::Text, frameOf(c.after[i])))
                refused = i;
        EXPECT_EQ(refused, c.refusedAt) << c.what;
        EXPECT_LE(out.heldBytes(), 1000u) << c.what;
        // Once written, the room comes back.
        out.written();
        out.clear();
        EXPECT_EQ(out.heldBytes(), 0u) << c.what;
        EXPECT_TRUE(out.push(Kind::Text, frameOf(1000))) << c.what;
    }
}

TEST(OutgoingFrames, MessagesJoinTextFramesAndKeepBinaryOnesApart) {
    OutgoingFrames out(1 << 20);
    for (const auto& [kind, text] : std::vector<std::pair<Kind, std::string>>{
             {Kind::Text, "a"}, {Kind::Text, "b"}, {Kind::Binary, "B"}, {Kind::Text, "c"}})
        ASSERT_TRUE(out.push(kind, std::make_shared<const std::string>(text)));
    std::vector<std::pair<Kind, std::string>> messages;
    while (out.hasQueued()) {
        Kind kind{};
        messages.emplace_back(kind, std::string(out.take(kind)));
        messages.back().first = kind;
        out.written();
    }
    EXPECT_EQ(messages, (std::vector<std::pair<Kind, std::string>>{
                            {Kind::Text, "a\nb"}, {Kind::Binary, "B"}, {Kind::Text, "c"}}));
}

TEST(OutgoingFrames, ABurstLeavesNoLargeBufferBehind) {
    OutgoingFrames out(16 << 20);
    constexpr std::size_t kFrames = 2000;
    for (std::size_t i = 0; i < kFrames; ++i)
        ASSERT_TRUE(out.push(Kind::Text, frameOf(100)));
    std::size_t messages = 0;
    std::size_t bytes = 0;
    while (out.hasQueued()) {
        Kind kind{};
        const auto message = out.take(kind);
        EXPECT_LE(message.size(), OutgoingFrames::kMaxJoinedBytes);
        bytes += message.size();
        ++messages;
        out.written();
        EXPECT_LE(out.bufferCapacity(), OutgoingFrames::kKeptBufferBytes);
    }
    EXPECT_GT(messages, 1u);                                // a joined message is bounded
    EXPECT_EQ(bytes, kFrames * 100 + (kFrames - messages)); // every frame once, '\n' between
    EXPECT_EQ(out.heldBytes(), 0u);
    EXPECT_LE(out.queueCapacity(), OutgoingFrames::kKeptQueueSlots);
}

TEST(OutgoingFrames, AQueueThatNeverEmptiesKeepsOrderAndFewSlots) {
    // Binary frames go out one message each, so the queue is taken slowly while it refills.
    OutgoingFrames out(1 << 20);
    int pushed = 0;
    std::vector<std::string> written;
    const auto push = [&] {
        ASSERT_TRUE(
            out.push(Kind::Binary, std::make_shared<const std::string>(std::to_string(pushed++))));
    };
    for (int i = 0; i < 10; ++i)
        push();
    for (int turn = 0; turn < 5000; ++turn) {
        push();
        Kind kind{};
        written.emplace_back(out.take(kind));
        out.written();
        EXPECT_LE(out.queueCapacity(), 4 * OutgoingFrames::kKeptQueueSlots) << turn;
    }
    for (std::size_t i = 0; i < written.size(); ++i)
        ASSERT_EQ(written[i], std::to_string(i));
    std::size_t stillQueued = 0;
    for (int i = static_cast<int>(written.size()); i < pushed; ++i)
        stillQueued += std::to_string(i).size();
    EXPECT_EQ(out.heldBytes(), stillQueued);
}

/// A holder that remembers it was told to go.
struct Evictable final : PreHelloSockets::Holder {
    void evict() override { evicted = true; }
    bool evicted = false;
};

TEST(PreHelloSockets, TheOldestOfTheBusiestAddressGoesFirst) {
    // Total 4, 2 per address. Each step admits one socket from an address; expected: the
    // indexes (into the admitted ones) told to go by that step.
    struct Step {
        const char* address;
        std::vector<int> evicted;
    };
    const std::vector<Step> steps = {
        {"a", {}},  {"a", {}}, {"a", {0}}, // a's cap: its oldest goes
        {"b", {}},  {"b", {}},             // total full: a 2, b 2
        {"c", {1}},                        // tie of a and b: a's oldest is the oldest
        {"c", {3}},                        // now b holds most
        {"c", {5}},                        // c's own cap
    };
    PreHelloSockets sockets(4, 2);
    std::vector<std::shared_ptr<Evictable>> holders;
    std::vector<PreHelloSockets::Id> ids;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        holders.push_back(std::make_shared<Evictable>());
        std::vector<std::shared_ptr<PreHelloSockets::Holder>> evicted;
        ids.push_back(sockets.admit(steps[i].address, holders.back(), evicted));
        std::vector<int> got;
        for (const auto& holder : evicted)
            for (std::size_t h = 0; h < holders.size(); ++h)
                if (holders[h] == holder)
                    got.push_back(static_cast<int>(h));
        EXPECT_EQ(got, steps[i].evicted) << "step " << i;
        EXPECT_LE(sockets.size(), 4u) << "step " << i;
        EXPECT_LE(sockets.countFrom(steps[i].address), 2u) << "step " << i;
    }
    EXPECT_EQ(sockets.evictions(), 4u);
    // A hello frees the place; releasing twice, or an evicted one, changes nothing.
    sockets.release(ids[7]);
    sockets.release(ids[7]);
    sockets.release(ids[0]);
    EXPECT_EQ(sockets.size(), 3u);
    EXPECT_EQ(sockets.countFrom("c"), 1u);
    // A socket handed over while it was being evicted is not counted any more.
    EXPECT_FALSE(sockets.handOver(ids[0], holders[0]));
    EXPECT_TRUE(sockets.handOver(ids[6], holders[6]));
}

/// A plain TCP socket from a chosen loopback address that sends nothing.
class IdleSocket {
public:
    IdleSocket(const std::string& from, uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        if (fd_ < 0)
            throw std::runtime_error("socket");
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0)
            throw std::runtime_error("connect from " + from);
    }
    ~IdleSocket() { ::close(fd_); }
    IdleSocket(const IdleSocket&) = delete;
    IdleSocket& operator=(const IdleSocket&) = delete;

    /// The server closed it (end of stream or reset).
    bool closedByServer() const {
        char byte = 0;
        const auto got = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    int fd_;
};

/// Lowers this process's soft descriptor limit for a while, as on a host left at the default.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST(PreHelloSockets, AFullCapOfYoungSocketsHasNoRoomUntilTheOldestAges) {
    using namespace std::chrono_literals;
    const PreHelloSockets::Time t0{std::chrono::seconds(100)};
    struct Case {
        const char* what;
        std::vector<std::chrono::milliseconds> admittedAt; ///< after t0; total cap 3
        std::chrono::milliseconds now;
        bool room;
    };
    const std::vector<Case> cases = {
        {"below the cap", {0ms, 0ms}, 0ms, true},
        {"full of young sockets", {0ms, 10ms, 20ms}, 500ms, false},
        {"the oldest just reached the grace", {0ms, 10ms, 20ms}, 1000ms, true},
        {"only the oldest counts", {0ms, 900ms, 950ms}, 1001ms, true},
    };
    for (const auto& c : cases) {
        PreHelloSockets sockets(3, 8);
        std::vector<std::shared_ptr<Evictable>> holders;
        for (const auto at : c.admittedAt) {
            holders.push_back(std::make_shared<Evictable>());
            std::vector<std::shared_ptr<PreHelloSockets::Holder>> evicted;
            sockets.admit("a", holders.back(), evicted, t0 + at);
        }
        EXPECT_EQ(sockets.hasRoom(t0 + c.now, 1000ms), c.room) << c.what;
    }
}

/// Descriptors this process has open now.
int openDescriptors() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

/// Limits that let only the caps, never a time-out, close an idle socket during a test.
server::Config capped(std::size_t total, std::size_t perAddress) {
    server::Config config;
    config.limits.maxPreHelloSockets = total;
    config.limits.maxPreHelloSocketsPerAddress = perAddress;
    config.limits.preHelloGrace = std::chrono::milliseconds(0); // over a cap, one goes at once
    config.limits.requestTimeout = std::chrono::minutes(5);
    config.limits.handshakeTimeout = std::chrono::minutes(5);
    config.limits.idleTimeout = std::chrono::minutes(5);
    return config;
}

TEST(PreHelloCaps, IdleSocketsFromOneAddressCannotUseUpTheDescriptors) {
    constexpr std::size_t kPerAddress = 4;
    constexpr int kIdle = 200;
    WebSocketHarness h(capped(16, kPerAddress));
    // Room for the idle sockets' own ends, the caps and a player, far from room for both ends
    // of every idle socket.
    const DescriptorLimit limit(static_cast<rlim_t>(openDescriptors() + kIdle + 48));
    std::vector<std::unique_ptr<IdleSocket>> idle;
    for (int i = 0; i < kIdle; ++i)
        idle.push_back(std::make_unique<IdleSocket>("127.0.0.1", h.port()));
    const auto closed = [&] {
        std::size_t n = 0;
        for (const auto& socket : idle)
            n += socket->closedByServer() ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(h.runUntil([&] { return closed() == kIdle - kPerAddress; })) << closed();
    // The newest stay: an idle socket only ever pushes out older idle ones.
    for (int i = kIdle - static_cast<int>(kPerAddress); i < kIdle; ++i)
        EXPECT_FALSE(idle[i]->closedByServer()) << i;
    EXPECT_EQ(h.core().metrics().preHelloDropped.load(), kIdle - kPerAddress);

    auto& player = h.connected("player");
    ASSERT_TRUE(player.rooms->createRoom(std::string("table"), {}));
    EXPECT_TRUE(h.runUntil([&] { return player.rooms->inRoom(); }));
}

TEST(PreHelloCaps, TheTotalCapTakesFromTheAddressHoldingMost) {
    WebSocketHarness h(capped(8, 4));
    struct Wave {
        const char* from;
        int sockets;
    };
    const std::vector<Wave> waves = {{"127.0.0.2", 4}, {"127.0.0.3", 4}, {"127.0.0.4", 4}};
    std::vector<std::pair<std::string, std::unique_ptr<IdleSocket>>> idle;
    for (const auto& wave : waves)
        for (int i = 0; i < wave.sockets; ++i)
            idle.emplace_back(wave.from, std::make_unique<IdleSocket>(wave.from, h.port()));
    const auto openFrom = [&](const std::string& from) {
        int n = 0;
        for (const auto& [address, socket] : idle)
            n += address == from && !socket->closedByServer() ? 1 : 0;
        return n;
    };
    // 8 at most in all; the last address was not pushed out by the first two.
    ASSERT_TRUE(h.runUntil([&] {
        return openFrom("127.0.0.2") + openFrom("127.0.0.3") + openFrom("127.0.0.4") == 8;
    }));
    EXPECT_EQ(openFrom("127.0.0.2"), 2);
    EXPECT_EQ(openFrom("127.0.0.3"), 2);
    EXPECT_EQ(openFrom("127.0.0.4"), 4);
    // The player's socket takes the place of the oldest of the address holding most, and once
    // it said hello it is counted no more: nothing else is pushed out.
    auto& player = h.connected("player");
    EXPECT_TRUE(player.rooms->isConnected());
    h.settle();
    EXPECT_EQ(openFrom("127.0.0.2") + openFrom("127.0.0.3") + openFrom("127.0.0.4"), 7);
    EXPECT_EQ(openFrom("127.0.0.4"), 3);
}

TEST(WebSocketReads, MessagesOfEverySizeArriveWholeAndInOrder) {
    // A socket reads a small piece first and the rest of a larger message after it.
    WebSocketHarness h;
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    ASSERT_TRUE(a.rooms->createRoom(std::string("r"), {}));
    ASSERT_TRUE(h.runUntil([&] { return a.rooms->inRoom(); }));
    ASSERT_TRUE(b.rooms->joinRoom("r"));
    ASSERT_TRUE(h.runUntil([&] { return b.rooms->inRoom(); }));
    std::vector<std::string> expected;
    for (const std::size_t size : {1, 400, 470, 511, 512, 513, 1500, 4097, 9000, 16000}) {
        std::string content(size, 'x');
        for (std::size_t i = 0; i < size; i += 97)
            content[i] = static_cast<char>('a' + i % 26); // a cut or a repeat would show
        ASSERT_TRUE(a.rooms->raiseEvent(7, content));
        expected.push_back("event 7 text:" + content + " from 1");
    }
    ASSERT_TRUE(h.runUntil([&] { return b.roomsLog.events.size() >= expected.size(); }));
    EXPECT_EQ(b.roomsLog.events, expected);
}

TEST(PreHelloCaps, ABurstOfPlayersOverTheTotalCapAllGetIn) {
    // Every player connects at once; far more sockets than the cap are on their way to a hello.
    constexpr int kPlayers = 48;
    auto config = capped(4, 64);
    config.limits.preHelloGrace = std::chrono::minutes(5); // none is ever old enough to go
    WebSocketHarness h(config);
    std::vector<Device*> players;
    for (int i = 0; i < kPlayers; ++i) {
        auto& d = h.device("p" + std::to_string(i));
        d.rooms->connect({h.address(), d.user, h.token(d.user), "1.4"});
        players.push_back(&d);
    }
    const auto connected = [&] {
        return std::count_if(players.begin(), players.end(),
                             [](const Device* d) { return d->rooms->isConnected(); });
    };
    ASSERT_TRUE(h.runUntil([&] { return connected() == kPlayers; })) << connected();
    EXPECT_EQ(h.core().metrics().preHelloDropped.load(), 0u);
}

/// A client that joins a room and then never reads again, with a small receive window.
class StalledReader {
public:
    StalledReader(Harness& h, uint16_t port, const std::string& user, const std::string& room) {
        auto& socket = ws_.next_layer();
        socket.open(boost::asio::ip::tcp::v4());
        socket.set_option(boost::asio::socket_base::receive_buffer_size(4096));
        socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        ws_.handshake("127.0.0.1", "/");
        ws_.text(true);
        ws_.write(boost::asio::buffer(protocol::encode(protocol::ClientMessage{
            protocol::Hello{protocol::Service::Rooms, user, h.token(user), "1.4"}})));
        ws_.write(boost::asio::buffer(
            protocol::encode(protocol::ClientMessage{protocol::JoinRoom{room}})));
        // Read until inside, then stop reading for good.
        for (bool joined = false; !joined;) {
            boost::beast::flat_buffer buffer;
            ws_.read(buffer);
            joined = boost::beast::buffers_to_string(buffer.data()).find("room_joined") !=
                     std::string::npos;
        }
    }

private:
    boost::asio::io_context io_;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{io_};
};

TEST(SlowReaders, AReaderThatStopsIsDroppedAtItsCapAndTheRoomPlaysOn) {
    server::Config config;
    config.limits.messagesPerSecond = 100000;
    config.limits.messageBurst = 100000;
    auto options = WebSocketHarness::options(1);
    options.maxQueuedBytes = 256 * 1024;
    WebSocketHarness h(config, options);
    auto& a = h.connected("a");
    auto& b = h.connected("b");
    ASSERT_TRUE(a.rooms->createRoom(std::string("busy"), {}));
    ASSERT_TRUE(h.runUntil([&] { return a.rooms->inRoom(); }));
    ASSERT_TRUE(b.rooms->joinRoom("busy"));
    ASSERT_TRUE(h.runUntil([&] { return b.rooms->inRoom(); }));
    StalledReader stalled(h, h.port(), "stalled", "busy");
    ASSERT_TRUE(h.runUntil([&] { return a.roomsLog.has("entered 3 stalled"); }));

    // Far more than the kernel's buffers and the cap together, sent until the cap is met.
    const std::string payload(8 * 1024, 'p');
    auto& metrics = h.core().metrics();
    int sent = 0;
    bool refusedLocally = false;
    ASSERT_TRUE(h.runUntil([&] {
        if (sent < 4000) {
            refusedLocally |=
                !a.rooms->raiseEvent(60, payload) || !b.rooms->raiseEvent(60, payload);
            ++sent;
        }
        return refusedLocally || metrics.slowReadersDropped.load() == 1;
    })) << sent
        << " rounds";
    ASSERT_FALSE(refusedLocally);
    ASSERT_TRUE(h.runUntil([&] { return a.roomsLog.has("left 3 stalled"); }));

    // The fast readers were never dropped, got every event, and play on.
    ASSERT_TRUE(h.runUntil([&] {
        return a.roomsLog.events.size() == static_cast<std::size_t>(sent) &&
               b.roomsLog.events.size() == static_cast<std::size_t>(sent);
    }));
    ASSERT_TRUE(a.rooms->raiseEvent(61, int32_t{7}));
    EXPECT_TRUE(h.runUntil([&] { return b.roomsLog.has("event 61 int:7 from 1"); }));
    EXPECT_TRUE(a.rooms->isConnected() && b.rooms->isConnected());
    EXPECT_EQ(metrics.slowReadersDropped.load(), 1u);
}

} // namespace
} // namespace testing_net
