// Built with ThreadSanitizer: the WebSocket transport on four I/O threads, the core on its
// strand, and client bindings on their own I/O threads, all busy at once.

#include <gtest/gtest.h>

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

} // namespace
} // namespace testing_net
