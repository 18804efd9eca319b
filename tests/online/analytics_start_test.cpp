// The analytics start at the launch of the game: the real binding, the real scenes, one device.

#include "platform/engine/app.h"
#include "platform/net/http_analytics_client.h"
#include "scenes/scenes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// A device with the analytics binding as the game wires it, collection off until told.
struct AnalyticsStartDevice {
    AnalyticsStartDevice() : app(config()), scope(app) {
        analytics = net::makeMemoryAnalyticsClient(network, "no-server", net::AnalyticsQueue({}),
                                                   [] { return net::AnalyticsSession{}; });
        analytics->setCollectionEnabled(false);
        app.setService<net::AnalyticsClient>(analytics);
        app.addFrameService([a = analytics] { a->service(); });
    }
    static engine::AppConfig config() {
        engine::AppConfig c;
        c.persistSettings = false;
        return c;
    }
    /// Logs a probe event and says whether the binding kept it.
    bool collects() {
        const std::size_t before = analytics->queue().openEvents();
        analytics->logEvent("Probe");
        return analytics->queue().openEvents() > before;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            app.step(0.02f);
        }
    }

    net::MemoryNetwork network;
    engine::App app;
    engine::App::Scope scope;
    std::shared_ptr<net::HttpAnalyticsClient> analytics;
};

TEST(AnalyticsStart, CollectionStartsOnceTheDependencyCheckAnsweredAtLaunch) {
    AnalyticsStartDevice device;
    scenes::registerAll(device.app);
    device.app.scenes().LoadScene(0);
    EXPECT_FALSE(device.collects()) << "nothing is collected before the first frame";
    device.frames(1); // the first frame asks; the answer comes in a later frame
    EXPECT_FALSE(device.collects()) << "collection waits for the check's answer";
    device.frames(2);
    EXPECT_TRUE(device.collects());
}

TEST(AnalyticsStart, RunsOncePerRunWhateverScenesFollow) {
    AnalyticsStartDevice device;
    scenes::registerAll(device.app);
    scenes::registerAll(device.app); // a second registration makes no second starter
    device.app.scenes().LoadScene(0);
    device.frames(3);
    ASSERT_TRUE(device.collects());
    // Turned off afterwards, collection stays off: no later scene starts the platform again.
    device.analytics->setCollectionEnabled(false);
    device.app.scenes().LoadScene(0);
    device.frames(40); // through the splash into the login scene
    EXPECT_FALSE(device.collects());
}

} // namespace
