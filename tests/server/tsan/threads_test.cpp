// Built with ThreadSanitizer: the WebSocket transport on four I/O threads, the core on its
// strand, and client bindings on their own I/O threads, all busy at once.

#include <gtest/gtest.h>

#include <thread>

#include "tests/server/echo_service.h"
#include "tests/server/harness.h"

namespace testing_net {
namespace {

TEST(Threads, ManyRoomsAtOnceOverFourIoThreads) {
    server::Config config;
    WebSocketHarness h(config, 4);
    constexpr int kRooms = 4;
    std::vector<Device*> members;
    for (int r = 0; r < kRooms; ++r) {
        auto& a = h.connected("a" + std::to_string(r), true);
        auto& b = h.connected("b" + std::to_string(r), true);
        ASSERT_TRUE(a.rooms->createRoom("room" + std::to_string(r), {}));
        ASSERT_TRUE(h.runUntil([&] { return a.rooms->inRoom(); }));
        ASSERT_TRUE(b.rooms->joinRoom("room" + std::to_string(r)));
        ASSERT_TRUE(h.runUntil([&] { return b.rooms->inRoom(); }));
        members.push_back(&a);
        members.push_back(&b);
    }
    auto& watcher = h.connected("watcher");
    ASSERT_TRUE(watcher.rooms->joinLobby());
    constexpr int kEvents = 50;
    for (int i = 0; i < kEvents; ++i) {
        for (auto* d : members)
            ASSERT_TRUE(d->rooms->raiseEvent(50, int32_t{i}));
        for (int r = 0; r < kRooms; ++r)
            ASSERT_TRUE(members[2 * r]->chat->sendPrivateMessage("b" + std::to_string(r),
                                                                 std::to_string(i)));
        h.serviceAll();
    }
    ASSERT_TRUE(h.runUntil([&] {
        for (auto* d : members)
            if (d->roomsLog.events.size() < kEvents)
                return false;
        return true;
    }));
    for (auto* d : members) {
        for (int i = 0; i < kEvents; ++i) {
            const int other = d->rooms->localActorNumber() == 1 ? 2 : 1;
            EXPECT_EQ(d->roomsLog.events[i],
                      "event 50 int:" + std::to_string(i) + " from " + std::to_string(other));
        }
    }
    // Drops while others still send.
    for (int r = 0; r < kRooms; ++r)
        h.remove(*members[2 * r + 1]);
    for (int r = 0; r < kRooms; ++r)
        ASSERT_TRUE(members[2 * r]->rooms->raiseEvent(1, std::monostate{}));
    ASSERT_TRUE(h.runUntil([&] {
        for (int r = 0; r < kRooms; ++r)
            if (!members[2 * r]->roomsLog.has("left 2 b" + std::to_string(r)))
                return false;
        return true;
    }));
}

TEST(Threads, EverySocketKeepsToOneStrandWhileTheServerClosesIt) {
    // Binary round trips and server-made closes on many sockets at once: reads, writes, the
    // close handshake and the stream's timers of one socket must never run in parallel.
    WebSocketHarness h(server::Config{}, 4, servicesWithEcho());
    constexpr int kClients = 8;
    constexpr int kRounds = 40;
    const auto hello = [&](std::string_view service, const std::string& user) {
        return protocol::encode(protocol::ClientMessage{
            protocol::Hello{protocol::Service(service), user, h.token(user), "1.4"}});
    };
    std::vector<int> echoed(kClients, 0);
    std::vector<int> closedByServer(kClients, 0); // not vector<bool>: its bits share words
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        auto raw = h.raw();
        clients.emplace_back([&, c, raw = std::move(raw)] {
            const auto user = "u" + std::to_string(c);
            if (c % 2 == 0) {
                raw->sendText(hello("echo", user));
                raw->next(); // welcome
                for (int i = 0; i < kRounds; ++i) {
                    const std::string bytes(1 + i, static_cast<char>(c));
                    raw->send(protocol::FrameKind::Binary, bytes);
                    const auto back = raw->next();
                    if (back && back->kind == protocol::FrameKind::Binary && back->bytes == bytes)
                        ++echoed[c];
                }
            } else {
                // Rooms reads no binary frames: enough of them make the server close.
                raw->sendText(hello("rooms", user));
                for (int i = 0; i <= server::Limits{}.maxProtocolErrors; ++i)
                    raw->send(protocol::FrameKind::Binary, "x");
                while (raw->next()) {
                }
                closedByServer[c] = 1;
            }
        });
    }
    for (auto& thread : clients)
        thread.join();
    for (int c = 0; c < kClients; ++c) {
        if (c % 2 == 0)
            EXPECT_EQ(echoed[c], kRounds) << c;
        else
            EXPECT_EQ(closedByServer[c], 1) << c;
    }
}

} // namespace
} // namespace testing_net
