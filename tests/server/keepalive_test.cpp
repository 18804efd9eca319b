// Background time-out on the virtual clock: a device that stops servicing keeps its connection
// for exactly as long as it asked, and the room hears of it as soon as it is gone.

#include <gtest/gtest.h>

#include "tests/server/harness.h"

namespace testing_net {
namespace {

class KeepAlive : public ::testing::Test {
protected:
    void SetUp() override {
        auto& a = harness.connected("a");
        auto& b = harness.connected("b");
        ASSERT_TRUE(a.rooms->createRoom(std::string("r"), {}));
        ASSERT_TRUE(harness.runUntil([&] { return a.rooms->inRoom(); }));
        ASSERT_TRUE(b.rooms->joinRoom("r"));
        ASSERT_TRUE(harness.runUntil([&] { return b.rooms->inRoom(); }));
        host = &a;
        paused = &b;
    }

    MemoryHarness harness{server::Config{},
                          net::LinkQuality{std::chrono::milliseconds(10), {}, 0, {}}};
    Device* host = nullptr;
    Device* paused = nullptr;
};

TEST_F(KeepAlive, ShortBackgroundTimeoutDropsThePausedDevice) {
    paused->rooms->setBackgroundTimeout(0.2);
    paused->serviced = false;
    harness.advance(std::chrono::milliseconds(150));
    EXPECT_FALSE(host->roomsLog.has("left 2 b"));
    harness.advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(host->roomsLog.has("left 2 b"));
    paused->serviced = true;
    harness.serviceAll();
    EXPECT_EQ(paused->roomsLog.cause, net::DisconnectCause::BackgroundTimeout);
}

TEST_F(KeepAlive, LongBackgroundTimeoutOutlastsTheServersIdleTimeout) {
    paused->rooms->setBackgroundTimeout(300);
    paused->serviced = false;
    harness.advance(std::chrono::seconds(60)); // six idle time-outs of silence from the app
    EXPECT_FALSE(host->roomsLog.has("left 2 b"));
    paused->serviced = true;
    harness.serviceAll();
    EXPECT_TRUE(paused->rooms->inRoom());
}

} // namespace
} // namespace testing_net
