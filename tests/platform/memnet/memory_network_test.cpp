// The in-memory network keeps each direction ordered whatever the jitter and loss, honours its
// latency, reports closes and breaks, and replays the same run from the same seed.

#include <gtest/gtest.h>

#include "platform/memnet/memory_network.h"

namespace net {
namespace {

using std::chrono::milliseconds;

// Each frame is stored with the virtual time of its arrival, so order and delay can both be
// checked once the run is over.
struct Received {
    std::vector<std::pair<SimDuration, std::string>> frames;
    bool closed = false;
};

TEST(MemoryNetwork, EachDirectionStaysInOrderUnderJitterAndLoss) {
    struct Case {
        const char* what;
        LinkQuality quality;
    };
    const std::vector<Case> cases = {
        {"clean", {milliseconds(10), {}, 0, milliseconds(200)}},
        {"jitter", {milliseconds(10), milliseconds(50), 0, milliseconds(200)}},
        {"loss", {milliseconds(10), milliseconds(5), 0.3, milliseconds(200)}},
    };
    for (const auto& c : cases) {
        MemoryNetwork network(11);
        Received server;
        std::shared_ptr<MemoryEndpoint> serverEnd;
        network.listen("srv", [&](const std::shared_ptr<MemoryEndpoint>& end) {
            serverEnd = end;
            end->setHandlers(
                [&](std::string f) { server.frames.emplace_back(network.now(), std::move(f)); },
                [&] { server.closed = true; });
        });
        auto client = network.connect("srv", c.quality, c.quality);
        // Frame i leaves i milliseconds into the run. With up to 50 ms of jitter on a 1 ms
        // spacing, later frames would often overtake earlier ones if the network did not hold them
        // back.
        for (int i = 0; i < 500; ++i) {
            client->send(std::to_string(i));
            network.advance(milliseconds(1));
        }
        client->close();
        network.advance(std::chrono::seconds(10));
        // This has to be an ASSERT, because the loop below indexes 500 entries and would read past
        // the end of a shorter vector.
        ASSERT_EQ(server.frames.size(), 500u) << c.what;
        for (int i = 0; i < 500; ++i) {
            EXPECT_EQ(server.frames[i].second, std::to_string(i)) << c.what;
            // Only a lower bound holds for all three cases, since jitter and loss can only add
            // delay. On these 10 ms links frame 100 may not arrive before 110 ms.
            EXPECT_GE(server.frames[i].first, milliseconds(i) + c.quality.latency) << c.what;
        }
        EXPECT_TRUE(server.closed) << c.what << ": the close arrives after the data";
    }
}

TEST(MemoryNetwork, CutLosesWhatIsInFlightAndTellsTheOtherEnd) {
    MemoryNetwork network;
    Received server;
    network.listen("srv", [&](std::shared_ptr<MemoryEndpoint> end) {
        end->setHandlers(
            [&](std::string f) { server.frames.emplace_back(network.now(), std::move(f)); },
            [&] { server.closed = true; });
        // Drops the listener's own reference once the handlers are set. The checks below still
        // expect a frame and the close, so delivery must not depend on the listener keeping the
        // end.
        end.reset();
    });
    auto client =
        network.connect("srv", {milliseconds(20), {}, 0, {}}, {milliseconds(20), {}, 0, {}});
    client->send("first");
    // 30 ms is past the 20 ms latency, so "first" has arrived. The next frame would be due at 50
    // ms, but the cut comes at 30 ms, before the clock moves again.
    network.advance(milliseconds(30));
    client->send("in flight");
    client->cut();
    network.advance(milliseconds(100));
    ASSERT_EQ(server.frames.size(), 1u);
    EXPECT_TRUE(server.closed);
}

TEST(MemoryNetwork, NobodyListeningClosesTheClient) {
    MemoryNetwork network;
    auto client =
        network.connect("nowhere", {milliseconds(5), {}, 0, {}}, {milliseconds(5), {}, 0, {}});
    bool closed = false;
    // Setting handlers after connect is early enough, because the refusal is reported only as the
    // clock advances, not inside connect.
    client->setHandlers([](const std::string&) {}, [&] { closed = true; });
    network.advance(milliseconds(4));
    EXPECT_FALSE(closed);
    network.advance(milliseconds(10));
    EXPECT_TRUE(closed);
}

TEST(MemoryNetwork, TimersRunInTimeThenScheduleOrder) {
    MemoryNetwork network;
    std::vector<int> order;
    network.schedule(milliseconds(20), [&] { order.push_back(3); });
    network.schedule(milliseconds(10), [&] { order.push_back(1); });
    network.schedule(milliseconds(10), [&] { order.push_back(2); });
    const auto cancelled = network.schedule(milliseconds(15), [&] { order.push_back(99); });
    network.cancel(cancelled);
    // 9 ms falls just short of the earliest timer. The next step ends at 29 ms and passes every
    // deadline at once, so the order within a single advance is tested too, and a 99 would show
    // that the cancel failed.
    network.advance(milliseconds(9));
    EXPECT_TRUE(order.empty());
    network.advance(milliseconds(20));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// The jitter and loss draws come from the engine's generator with its own ranges, so these
// arrival times hold with any standard library; a chaos run found on one machine replays on all.
TEST(MemoryNetwork, SeedGivesTheSameArrivalTimesOnEveryPlatform) {
    MemoryNetwork network(5);
    std::vector<int64_t> arrivals;
    network.listen("srv", [&](const std::shared_ptr<MemoryEndpoint>& end) {
        end->setHandlers(
            [&](const std::string&) {
                arrivals.push_back(
                    std::chrono::duration_cast<std::chrono::microseconds>(network.now()).count());
            },
            [] {});
    });
    const LinkQuality chaos{milliseconds(10), milliseconds(20), 0.3, milliseconds(200)};
    auto client = network.connect("srv", chaos, chaos);
    for (int i = 0; i < 8; ++i) {
        client->send(std::to_string(i));
        network.advance(milliseconds(1));
    }
    network.advance(std::chrono::seconds(5));
    // Microseconds. Frame 0 takes the 10 ms latency plus 3443 of jitter. Equal times are frames
    // released together behind a slower one. Latency and jitter alone end by 7 + 10 + 20 = 37 ms,
    // so the 224 ms group includes the 200 ms delay of a loss.
    const std::vector<int64_t> golden = {13443,  29964,  29964,  29964,
                                         224579, 224579, 224579, 224579};
    EXPECT_EQ(arrivals, golden);
}

} // namespace
} // namespace net
