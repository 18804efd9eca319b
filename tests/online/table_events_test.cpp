// The analytics event the matchmaking screen logs as it opens, through the stored-settings
// helper into the real analytics binding's queue (no server: the events wait on the device).

#include "core/game_manager.h"
#include "menu/my_prefs_data.h"
#include "online/matchmaking_screen.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/net/http_analytics_client.h"
#include "scenes/matchmaking_scene.h"

#include <gtest/gtest.h>

namespace {

TEST(TableEvents, TheMatchmakingScreenLogsItsTablesEventOncePerOpening) {
    struct Case {
        const char* what;
        MyGameType type;
        int seats;
        bool joinedByCode;
        const char* event;
    };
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
        std::shared_ptr<net::HttpAnalyticsClient> analytics = net::makeMemoryAnalyticsClient(
            network, "no-server", net::AnalyticsQueue({}), [] { return net::AnalyticsSession{}; });
        app.setService<net::AnalyticsClient>(analytics);
        engine::GameObject* prefs = app.createObject("Prefs");
        prefs->addComponent<MyPrefsData>();
        MatchmakingScreen* screen = scenes::buildMatchmakingScreen(app, nullptr);
        GameManager& gm = GameManager::Instance();
        gm.type = c.type;
        gm.requiredPlayers = c.seats;
        gm.JoinedByID = c.joinedByCode;

        screen->reset();
        ASSERT_EQ(analytics->queue().openEvents(), 1u);
        EXPECT_EQ(analytics->queue().open().front().name, c.event);
        EXPECT_EQ(analytics->queue().open().front().params, "{}");
        screen->reset(); // the next search opens it again
        EXPECT_EQ(analytics->queue().openEvents(), 2u);
    }
}

} // namespace
