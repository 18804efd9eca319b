// A device's rooms and chat clients share one keep-alive decision: the background time-out set
// through either client holds for both, the device counts as present while it services either,
// and when it stays away both connections end for the same reason. On the virtual clock.

#include <gtest/gtest.h>

#include "platform/net/bindings.h"
#include "server/core/log.h"
#include "server/transport/memory_transport.h"
#include "tests/server/recorder.h"

namespace net {
namespace {

using std::chrono::milliseconds;

/// Records why the chat connection ended.
struct ChatCause : ChatListener {
    DisconnectCause cause = DisconnectCause::None;
    void onDisconnected(DisconnectCause c, ErrorCode) override { cause = c; }
};

/// A server and one device with both clients connected.
struct Device {
    Device() : server(network) {
        server::log::setLevel(server::log::Level::Off);
        clients = makeMemoryClients(network, quality, quality);
        clients.rooms->addListener(rooms);
        clients.chat->addListener(chat);
        const ConnectSettings settings{"marbolt-server", "d", server.tokenFor("d"), "1.4"};
        clients.rooms->connect(settings);
        clients.chat->connect(settings);
        run(milliseconds(200), true, true);
    }

    /// Advances the clock in 10 ms frames, servicing the clients asked for.
    void run(milliseconds total, bool serviceRooms, bool serviceChat) {
        for (auto t = milliseconds(0); t < total; t += milliseconds(10)) {
            if (serviceRooms)
                clients.rooms->service();
            if (serviceChat)
                clients.chat->service();
            network.advance(milliseconds(10));
        }
    }
    /// Delivers what both clients hold, as the device coming back would.
    void comeBack() {
        clients.rooms->service();
        clients.chat->service();
    }

    MemoryNetwork network;
    server::MemoryServer server;
    LinkQuality quality{milliseconds(10), {}, 0, {}};
    DeviceClients clients;
    testing_net::RoomsRecorder rooms;
    ChatCause chat;
};

TEST(DeviceKeepAlive, TimeoutSetThroughEitherClientEndsBothLinks) {
    struct Case {
        const char* what;
        bool throughRooms;
    };
    for (const Case c : {Case{"set through rooms", true}, Case{"set through chat", false}}) {
        SCOPED_TRACE(c.what);
        Device d;
        ASSERT_TRUE(d.clients.rooms->isConnected());
        ASSERT_TRUE(d.clients.chat->isConnected());
        if (c.throughRooms)
            d.clients.rooms->setBackgroundTimeout(0.3);
        else
            d.clients.chat->setBackgroundTimeout(0.3);
        EXPECT_DOUBLE_EQ(d.clients.rooms->backgroundTimeout(), 0.3);

        d.run(milliseconds(250), false, false);
        d.comeBack();
        EXPECT_TRUE(d.clients.rooms->isConnected()) << "still inside the time-out";
        EXPECT_TRUE(d.clients.chat->isConnected()) << "still inside the time-out";

        d.run(milliseconds(400), false, false);
        d.comeBack();
        EXPECT_EQ(d.rooms.cause, DisconnectCause::BackgroundTimeout);
        EXPECT_EQ(d.chat.cause, DisconnectCause::BackgroundTimeout);
        EXPECT_EQ(d.server.server.connectionCount(), 0u);
    }
}

TEST(DeviceKeepAlive, ServicingEitherClientKeepsTheDevicePresent) {
    Device d;
    d.clients.rooms->setBackgroundTimeout(0.2);
    d.run(milliseconds(2000), true, false); // the game services only its rooms client a while
    d.run(milliseconds(2000), false, true); // then only chat
    d.comeBack();
    EXPECT_TRUE(d.clients.rooms->isConnected());
    EXPECT_TRUE(d.clients.chat->isConnected());
    EXPECT_EQ(d.rooms.cause, DisconnectCause::None);
    EXPECT_EQ(d.chat.cause, DisconnectCause::None);
}

TEST(DeviceKeepAlive, AnAwayDeviceIsDroppedAtTheFirstCheckPastItsTimeOut) {
    // The links look at the clock every 50 ms from their opening (both opened at 0 here); the
    // first look past the last service plus the time-out ends them, and the server hears it one
    // link latency (10 ms) later.
    struct Case {
        const char* what;
        int lastServiceMs;
        double timeout;
        int shortenedAtMs; ///< when the time-out is set, or -1: set before the last service
        int droppedAtMs;
    };
    const std::vector<Case> cases = {
        {"between two looks", 430, 0.2, -1, 650 + 10},
        {"away moment on a look: the next one ends it", 1000, 0.3, -1, 1350 + 10},
        {"long away, far from any ping", 2210, 1.7, -1, 3950 + 10},
        {"shortened while away, already past it", 500, 0.2, 900, 950 + 10},
        {"shortened while away, not yet past it", 500, 0.6, 900, 1150 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Device d; // serviced every 10 ms up to 190 ms, the clock at 200 ms
        d.clients.rooms->setBackgroundTimeout(c.shortenedAtMs < 0 ? c.timeout : 60);
        for (int t = 200; t < c.lastServiceMs; t += 10)
            d.run(milliseconds(10), true, true);
        d.comeBack(); // the last service, at lastServiceMs
        ASSERT_EQ(d.network.now(), milliseconds(c.lastServiceMs));
        int droppedAt = -1;
        for (int t = c.lastServiceMs; t < 10000 && droppedAt < 0; ++t) {
            if (t == c.shortenedAtMs)
                d.clients.rooms->setBackgroundTimeout(c.timeout);
            d.network.advance(milliseconds(1));
            if (d.server.server.connectionCount() == 0)
                droppedAt = t + 1;
        }
        EXPECT_EQ(droppedAt, c.droppedAtMs);
        d.comeBack();
        EXPECT_EQ(d.rooms.cause, DisconnectCause::BackgroundTimeout);
    }
}

} // namespace
} // namespace net
