// The analytics event the matchmaking screen logs as it opens, through the stored-settings
// helper into the real analytics binding's queue; and a signed-in device's event reaching the
// whole server as its account's.

#include "core/game_manager.h"
#include "menu/my_prefs_data.h"
#include "online/matchmaking_screen.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/net/http_analytics_client.h"
#include "scenes/matchmaking_scene.h"
#include "tests/online/signed_in_device.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// App, network and queue are built anew for each case, so the event counts start from zero every
// time.
TEST(TableEvents, TheMatchmakingScreenLogsItsTablesEventOncePerOpening) {
    struct Case {
        const char* what;
        MyGameType type;
        int seats;
        bool joinedByCode;
        const char* event;
    };
    // The type picks the event. Joining a private table by code makes no difference to it: both
    // private rows expect "Created Private Table".
    const Case cases[] = {
        {"two seats", MyGameType::TwoPlayer, 2, false, "Started 2 Player Match"},
        {"four seats", MyGameType::FourPlayer, 4, false, "Started 4 Player Match"},
        {"private, created", MyGameType::Private, 4, false, "Created Private Table"},
        {"private, joined by code", MyGameType::Private, 4, true, "Created Private Table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::AppConfig config;
        config.persistSettings = false;
        engine::App app(config);
        engine::App::Scope scope(app);
        net::MemoryNetwork network;
        // Nothing is attached to this network and no frame is run, so events stay in the queue
        // where they can be counted.
        std::shared_ptr<net::HttpAnalyticsClient> analytics = net::makeMemoryAnalyticsClient(
            network, "no-server", net::AnalyticsQueue({}), [] { return net::AnalyticsSession{}; });
        app.setService<net::AnalyticsClient>(analytics);
        engine::GameObject* prefs = app.createObject("Prefs");
        prefs->addComponent<MyPrefsData>();
        MatchmakingScreen* screen = scenes::buildMatchmakingScreen(app, nullptr);
        GameManager& gm = GameManager::Instance();
        // The game type, seats and join flag are set before reset(), because that call is what
        // logs the event.
        gm.type = c.type;
        gm.requiredPlayers = c.seats;
        gm.JoinedByID = c.joinedByCode;

        screen->reset();
        // A fatal check, because front() on an empty queue would be undefined behaviour.
        ASSERT_EQ(analytics->queue().openEvents(), 1u);
        EXPECT_EQ(analytics->queue().open().front().name, c.event);
        EXPECT_EQ(analytics->queue().open().front().params, "{}");
        // The count goes from 1 to 2: the event belongs to each opening, not to the life of the
        // screen.
        screen->reset(); // the next search opens it again
        EXPECT_EQ(analytics->queue().openEvents(), 2u);
    }
}

/// The value of one metrics line of the server, or -1.
double metric(signin_test::World& world, const std::string& line) {
    const auto text = world.server.server.metrics().render();
    // The newline ties the match to the start of a line and the space to the end of the name, so a
    // longer metric containing this name doesn't match. Text on the very first line of the output
    // would not be found either.
    const auto at = text.find("\n" + line + " ");
    // The 2 skips the newline and the space: a 30-character name found at position 100 has its
    // number at 132. stod stops at the end of that number. As -1 stands for a missing line, an
    // expected 0 also proves that the line is there.
    return at == std::string::npos ? -1 : std::stod(text.substr(at + line.size() + 2));
}

TEST(TableEvents, ASignedInGuestsEventReachesTheServerAsTheAccounts) {
    signin_test::World world;
    TempFolder folder;
    signin_test::Device device(world, folder.path());
    ASSERT_TRUE(device.runUntil([&] { return device.shown("LoginCanvas"); }));
    ASSERT_TRUE(device.tap("LoginCanvas/GuestButton"));
    ASSERT_TRUE(device.runUntil([&] { return device.inMenu(); }));
    {
        // The device's app is made current only while the screen is built and reset; the frames
        // run later are outside this block.
        engine::App::Scope scope(device.app);
        MatchmakingScreen* screen = scenes::buildMatchmakingScreen(device.app, nullptr);
        device.gm().type = MyGameType::TwoPlayer;
        device.gm().requiredPlayers = 2;
        screen->reset();
    }
    // Exactly one open event also means that the guest login before it left none open.
    ASSERT_EQ(device.analytics->queue().openEvents(), 1u);
    EXPECT_EQ(device.analytics->queue().open().front().account, device.playFab().PlayFabId);
    // Both conditions are needed: an empty queue with a send still under way would let the
    // server's counters be read too early.
    ASSERT_TRUE(device.runUntil([&] {
        return device.analytics->queue().pendingEvents() == 0 && !device.analytics->sending();
    }));
    // The world is new in this test, so these totals count this one event and its batch alone.
    EXPECT_EQ(metric(world, "marbolt_analytics_batches_total{result=\"stored\"}"), 1);
    EXPECT_EQ(metric(world, "marbolt_analytics_events_total"), 1);
    // Signed with the guest's own session: neither refused as a stranger's nor sent alone.
    EXPECT_EQ(metric(world, "marbolt_analytics_refusals_total{error=\"NotAuthenticated\"}"), 0);
    EXPECT_EQ(metric(world, "marbolt_analytics_refusals_total{error=\"WrongSender\"}"), 0);
    EXPECT_TRUE(device.logged("Analytics event: Started 2 Player Match"));
}

} // namespace
