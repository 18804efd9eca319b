// The analytics binding against the whole real server on the in-memory network, with the
// server's store in a real SQLite file: events kept on the device while the server is away and
// sent when it is back, a queue that outlives the device's restart, a lost answer whose resend
// is not stored twice, and the sender the server keeps. The store answers from its own thread,
// so the driver waits for its wake-ups between steps of the virtual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/bindings.h"
#include "platform/net/http_analytics_client.h"
#include "server/core/log.h"
#include "server/services.h"
#include "server/storage/sqlite_store.h"
#include "server/transport/memory_transport.h"
#include "tests/server/storage/temp_folder.h"

namespace net {
namespace {

using namespace std::chrono_literals;

server::backend::BackendOptions analyticsBackendOptions() {
    server::backend::BackendOptions options;
    options.titleId = "T1";
    options.passwords = {.memoryBytes = 64 * 1024, .passes = 1};
    return options;
}

class AnalyticsClientTest : public ::testing::Test {
protected:
    AnalyticsClientTest() {
        server::log::setLevel(server::log::Level::Off);
        startServer();
    }
    ~AnalyticsClientTest() override { stopServer(); }

    /// The server, over the data folder's store: a second start is a restart.
    void startServer() {
        server::Config config;
        config.dataDir = data.path().string();
        server.emplace(network, "marbolt-server", config, key,
                       server::standardServices(analyticsBackendOptions()));
        server->server.setWaker([this] {
            std::lock_guard lock(mutex);
            ++wakes;
            woken.notify_all();
        });
    }
    void stopServer() {
        if (server)
            server->server.setWaker({});
        server.reset();
    }

    std::filesystem::path queueFile() const { return device.path() / "analytics-queue.json"; }

    /// A device's binding, its queue in the device folder, signed as `session` says.
    std::unique_ptr<HttpAnalyticsClient> client(LinkQuality toClient = {5ms},
                                                std::chrono::milliseconds timeout = 10s) {
        return makeMemoryAnalyticsClient(
            network, "marbolt-server", AnalyticsQueue(queueFile()), [this] { return session; },
            {5ms}, toClient, timeout);
    }

    /// Steps the network and services the clients until pred holds. While `waiting` says an
    /// answer of the server may be on its way, each step lets the store's thread answer first
    /// (bounded); otherwise virtual time runs on at once.
    bool runUntil(
        const std::function<void()>& service, const std::function<bool()>& pred,
        std::chrono::seconds virtualLimit = 120s,
        const std::function<bool()>& waiting = [] { return true; }) {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        const auto until = network.now() + virtualLimit;
        while (std::chrono::steady_clock::now() < deadline && network.now() < until) {
            network.advance(5ms);
            service();
            if (pred())
                return true;
            if (!waiting())
                continue;
            std::unique_lock lock(mutex);
            const auto seen = wakes;
            woken.wait_for(lock, 1ms, [&] { return wakes != seen; });
        }
        return pred();
    }
    /// runUntil for one binding, waiting for the server only while a batch is on its way.
    bool runUntil(HttpAnalyticsClient& analytics, const std::function<bool()>& pred,
                  std::chrono::seconds virtualLimit = 120s) {
        return runUntil([&] { analytics.service(); }, pred, virtualLimit,
                        [&] { return analytics.sending(); });
    }

    /// Signs a guest in through the real backend binding and takes its session.
    void signIn(const std::string& customId) {
        auto backend = makeMemoryBackendClient(network, "marbolt-server", {5ms}, {5ms});
        bool done = false;
        auto request = backend->LoginWithCustomID(
            {"T1", customId, true}, [&](const LoginResult&) { done = true; },
            [&](const BackendFailure& f) { FAIL() << f.name; });
        ASSERT_TRUE(runUntil([&] { backend->service(); }, [&] { return done; }));
        const auto [account, ticket] = backend->session();
        session = {account, ticket};
    }

    /// What the server kept for a device, read from its store file once it is stopped.
    std::vector<server::storage::EventBatch> keptFor(const std::string& deviceId) {
        stopServer();
        server::storage::SqliteStore store(server::storage::SqliteStore::fileIn(data.path()));
        return store.eventBatches(deviceId);
    }

    double metric(const std::string& line) {
        const auto text = server->server.metrics().render();
        const auto at = text.find("\n" + line + " ");
        return at == std::string::npos ? -1 : std::stod(text.substr(at + line.size() + 2));
    }

    server::storage::TempFolder data;
    server::storage::TempFolder device;
    MemoryNetwork network{7};
    server::TokenKey key = server::randomKey();
    std::optional<server::MemoryServer> server;
    AnalyticsSession session;
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
};

TEST_F(AnalyticsClientTest, EventsLoggedOfflineAreKeptAndSentOnceTheServerIsBack) {
    signIn("offline-device-1");
    stopServer();
    auto analytics = client();
    analytics->logEvent("Started 2 Player Match");
    analytics->logEvent("Started 4 Player Match", {{"stake", int64_t{10'000}}, {"vip", true}});
    analytics->logEvent("Created Private Table", {{"code", std::string("12345678")}});
    // A minute without a server: every try fails, nothing is lost.
    EXPECT_FALSE(runUntil(
        *analytics, [&] { return analytics->queue().pendingEvents() == 0; }, 60s));
    EXPECT_EQ(analytics->queue().pendingEvents(), 3u);
    EXPECT_FALSE(analytics->lastError().empty());

    startServer();
    ASSERT_TRUE(runUntil(*analytics, [&] { return analytics->queue().pendingEvents() == 0; }));
    EXPECT_EQ(metric("marbolt_analytics_events_total"), 3);
    const auto kept = keptFor(analytics->queue().deviceId());
    ASSERT_EQ(kept.size(), 1u) << "three events share one batch";
    EXPECT_EQ(kept[0].accountId, session.accountId);
    std::vector<std::string> names;
    for (const auto& e : kept[0].events)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Started 2 Player Match", "Started 4 Player Match",
                                               "Created Private Table"}));
    EXPECT_EQ(kept[0].events[1].params, R"({"stake":10000,"vip":true})");
    // Stamped by the device's clock when logged, not when sent a minute later.
    EXPECT_LT(kept[0].events[0].deviceTimeMs, 1'800'000'001'000);
}

TEST_F(AnalyticsClientTest, ALostAnswerIsResentAsTheSameBatchEvenAfterTheDeviceRestarts) {
    signIn("lossy-device-1");
    std::string deviceId;
    std::string batchId;
    {
        // Every answer comes after the binding gave up on it.
        auto analytics = client({3s}, 1s);
        deviceId = analytics->queue().deviceId();
        analytics->logEvent("Started 2 Player Match");
        analytics->logEvent("Created Private Table");
        ASSERT_TRUE(runUntil(*analytics, [&] {
            return metric("marbolt_analytics_batches_total{result=\"repeated\"}") >= 1;
        }));
        EXPECT_EQ(metric("marbolt_analytics_batches_total{result=\"stored\"}"), 1);
        ASSERT_NE(analytics->queue().sealed(), nullptr);
        batchId = analytics->queue().sealed()->id;
        EXPECT_EQ(analytics->queue().pendingEvents(), 2u) << "nothing confirmed, nothing removed";
    }
    // The device quits and starts again with a good connection: the same batch goes again.
    AnalyticsQueue reopened(queueFile());
    EXPECT_EQ(reopened.deviceId(), deviceId);
    ASSERT_NE(reopened.sealed(), nullptr);
    EXPECT_EQ(reopened.sealed()->id, batchId);
    auto analytics = client();
    ASSERT_TRUE(runUntil(*analytics, [&] { return analytics->queue().pendingEvents() == 0; }));
    EXPECT_EQ(metric("marbolt_analytics_batches_total{result=\"stored\"}"), 1);
    EXPECT_EQ(metric("marbolt_analytics_events_total"), 2);
    const auto kept = keptFor(deviceId);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].batchId, batchId);
    EXPECT_EQ(kept[0].events.size(), 2u);
}

TEST_F(AnalyticsClientTest, EventsGoAsTheAccountTheyWereLoggedUnder) {
    auto analytics = client();
    analytics->logEvent("before login"); // the device's alone
    signIn("switch-device-1");
    const auto first = session.accountId;
    analytics->logEvent("as the first account");
    // Signed in as somebody else before that batch went: it is not the new account's.
    signIn("switch-device-2");
    const auto second = session.accountId;
    analytics->logEvent("as the second account");
    ASSERT_TRUE(runUntil(*analytics, [&] { return analytics->queue().pendingEvents() == 0; }));

    const auto kept = keptFor(analytics->queue().deviceId());
    struct Expected {
        std::string event;
        std::optional<std::string> account;
    };
    // The first account's batch went without a session of its own: the device's alone.
    const std::vector<Expected> expected = {{"before login", std::nullopt},
                                            {"as the first account", std::nullopt},
                                            {"as the second account", second}};
    ASSERT_EQ(kept.size(), expected.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(expected[i].event);
        ASSERT_EQ(kept[i].events.size(), 1u);
        EXPECT_EQ(kept[i].events[0].name, expected[i].event);
        EXPECT_EQ(kept[i].accountId, expected[i].account);
    }
    EXPECT_NE(first, second);
}

TEST_F(AnalyticsClientTest, ABatchTheServerRefusesAsTheAccountsGoesAsTheDevicesAlone) {
    signIn("expired-device-1");
    session.ticket = "a-ticket-the-server-no-longer-knows";
    auto analytics = client();
    analytics->logEvent("Started 4 Player Match");
    ASSERT_TRUE(runUntil(*analytics, [&] { return analytics->queue().pendingEvents() == 0; }));
    EXPECT_EQ(metric("marbolt_analytics_refusals_total{error=\"NotAuthenticated\"}"), 1);
    const auto kept = keptFor(analytics->queue().deviceId());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].accountId, std::nullopt);
    EXPECT_EQ(kept[0].events.at(0).name, "Started 4 Player Match");
}

TEST_F(AnalyticsClientTest, OnlyTheServicesOwnAnswerConfirmsABatch) {
    // A captive portal between the device and the server: every request gets its page.
    std::vector<std::shared_ptr<MemoryEndpoint>> portal;
    network.listen(memoryHttpAddress("portal"), [&portal](std::shared_ptr<MemoryEndpoint> end) {
        MemoryEndpoint* me = end.get();
        end->setHandlers(
            [me](const std::string&) {
                me->send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                         "13\r\n\r\n<html></html>");
            },
            [] {});
        portal.push_back(std::move(end));
    });
    auto analytics = makeMemoryAnalyticsClient(network, "portal", AnalyticsQueue(queueFile()),
                                               [this] { return session; }, {5ms}, {5ms});
    analytics->logEvent("Started 2 Player Match");
    EXPECT_FALSE(runUntil(
        *analytics, [&] { return analytics->queue().pendingEvents() == 0; }, 30s));
    EXPECT_EQ(analytics->queue().pendingEvents(), 1u);
    EXPECT_EQ(analytics->lastError(), "the analytics answer is not the service's");
}

TEST_F(AnalyticsClientTest, TheDependencyCheckAnswersInTheNextFrame) {
    auto analytics = client();
    int answered = 0;
    analytics->checkAndFixDependencies([&] { ++answered; });
    EXPECT_EQ(answered, 0) << "callbacks run inside the frame, never inside the call";
    analytics->service();
    EXPECT_EQ(answered, 1);
    analytics->service();
    EXPECT_EQ(answered, 1);
}

TEST_F(AnalyticsClientTest, EventsOutsideTheBoundsAreDroppedOnTheDevice) {
    auto analytics = client();
    AnalyticsParams many;
    for (int i = 0; i < 26; ++i)
        many["p" + std::to_string(i)] = int64_t{i};
    struct Case {
        const char* what;
        std::string name;
        AnalyticsParams params;
    };
    const std::vector<Case> cases = {
        {"empty name", "", {}},
        {"name too long", std::string(41, 'n'), {}},
        {"name with a newline", "a\nb", {}},
        {"26 parameters", "e", many},
        {"a key with a space", "e", {{"a b", int64_t{1}}}},
        {"a value too long", "e", {{"k", std::string(101, 'v')}}},
        {"a value not UTF-8", "e", {{"k", std::string("\xff\xfe")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        analytics->logEvent(c.name, c.params);
        EXPECT_EQ(analytics->queue().pendingEvents(), 0u);
        EXPECT_FALSE(analytics->lastError().empty());
    }
    analytics->setCollectionEnabled(false);
    analytics->logEvent("while stopped");
    EXPECT_EQ(analytics->queue().pendingEvents(), 0u);
    analytics->setCollectionEnabled(true);
    analytics->logEvent("Started 2 Player Match", {{"k", std::string(100, 'v')}});
    EXPECT_EQ(analytics->queue().pendingEvents(), 1u);
}

TEST(AnalyticsQueue, ADamagedFileIsSetAsideAndANewQueueBegins) {
    server::storage::TempFolder folder;
    const auto file = folder.path() / "queue.json";
    std::string firstDevice;
    {
        AnalyticsQueue queue(file);
        firstDevice = queue.deviceId();
        queue.add({"", "kept", "{}", 1});
        EXPECT_TRUE(queue.saveError().empty());
    }
    EXPECT_EQ(AnalyticsQueue(file).openEvents(), 1u);
    { std::ofstream(file) << "{\"Version\": 1, \"DeviceId\": "; }
    AnalyticsQueue fresh(file);
    EXPECT_EQ(fresh.pendingEvents(), 0u);
    EXPECT_NE(fresh.deviceId(), firstDevice);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged"));
    EXPECT_EQ(AnalyticsQueue(file).deviceId(), fresh.deviceId());
}

} // namespace
} // namespace net
