// The relay of the server core alone, without sockets or a load generator: rooms of four spread
// over N room lanes, each lane run by a thread of its own, fed by F threads that stand in for
// the sockets' strands (each calls Server::receive for its share of the connections). Every
// frame is decoded, stamped and fanned out by the real core and rooms service; the connections
// only count what they are sent. --lanes 1 is every room on one strand, as before lanes.
//
//   relay_core_bench --lanes 4 --feeders 4 --rooms 1000 --events 100 --runs 3

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/messages.h"
#include "server/core/clock.h"
#include "server/core/log.h"
#include "server/core/server.h"
#include "server/identity/token.h"

namespace {

/// Counts what one connection is sent; only its room's lane sends to it while measuring.
class CountingConnection final : public server::Connection {
public:
    void send(protocol::FrameKind, server::SharedFrame frame) override {
        if (frame->find("\"room_joined\"") != std::string::npos)
            joined.store(true, std::memory_order_release);
        sent.fetch_add(1, std::memory_order_relaxed);
    }
    void close() override {}
    std::atomic<uint64_t> sent{0};
    std::atomic<bool> joined{false};
};

/// One thread per lane, woken when the lane has work.
class LaneThreads {
public:
    explicit LaneThreads(server::Server& core) : core_(core), lanes_(core.lanes()) {
        for (auto& lane : lanes_)
            lane = std::make_unique<Lane>();
        core.setLaneWaker([this](int lane) { wake(lane); });
        for (int lane = 0; lane < core.lanes(); ++lane)
            threads_.emplace_back([this, lane] { run(lane); });
    }
    ~LaneThreads() {
        stop_ = true;
        for (int lane = 0; lane < static_cast<int>(lanes_.size()); ++lane)
            wake(lane);
        for (auto& thread : threads_)
            thread.join();
    }

private:
    struct Lane {
        std::mutex mutex;
        std::condition_variable due;
        bool work = false;
    };
    void wake(int lane) {
        auto& l = *lanes_[static_cast<std::size_t>(lane)];
        {
            const std::lock_guard lock(l.mutex);
            l.work = true;
        }
        l.due.notify_one();
    }
    void run(int lane) {
        auto& l = *lanes_[static_cast<std::size_t>(lane)];
        while (!stop_) {
            {
                std::unique_lock lock(l.mutex);
                l.due.wait(lock, [&] { return l.work || stop_.load(); });
                l.work = false;
            }
            core_.runLane(lane);
        }
    }
    server::Server& core_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
};

int intFlag(int argc, char** argv, const std::string& name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (argv[i] == name)
            return std::atoi(argv[i + 1]);
    return fallback;
}

/// Deliveries per second of one run.
double runOnce(int lanes, int feeders, int rooms, int events) {
    server::Config config;
    config.roomLanes = lanes;
    config.limits.messagesPerSecond = 1e9;
    config.limits.messageBurst = 1e9;
    config.limits.idleTimeout = std::chrono::hours(1);
    const server::SystemClock clock;
    const auto key = server::randomKey();
    server::Server core(config, clock, key);
    LaneThreads threads(core);

    const int clients = rooms * 4;
    std::vector<std::shared_ptr<CountingConnection>> links;
    std::vector<server::ConnectionId> ids;
    for (int c = 0; c < clients; ++c) {
        links.push_back(std::make_shared<CountingConnection>());
        ids.push_back(core.open(links.back(), "127.0.0.1"));
        const auto user = "u" + std::to_string(c);
        core.receive(ids.back(), protocol::encode(protocol::ClientMessage{protocol::Hello{
                                     protocol::Service::Rooms, user,
                                     server::signToken(key, user, server::kMultiplayerPurpose,
                                                       clock.unixSeconds() + 3600),
                                     "1.0"}}));
    }
    const auto settle = [&](int from, int step) {
        for (int c = from; c < clients; c += step)
            while (!links[static_cast<std::size_t>(c)]->joined.load(std::memory_order_acquire))
                std::this_thread::yield();
    };
    for (int r = 0; r < rooms; ++r) {
        protocol::CreateRoom create;
        create.name = "r" + std::to_string(r);
        create.maxPlayers = 4;
        core.receive(ids[static_cast<std::size_t>(r) * 4],
                     protocol::encode(protocol::ClientMessage{create}));
    }
    settle(0, 4);
    for (int c = 0; c < clients; ++c)
        if (c % 4 != 0)
            core.receive(ids[static_cast<std::size_t>(c)],
                         protocol::encode(protocol::ClientMessage{
                             protocol::JoinRoom{"r" + std::to_string(c / 4)}}));
    settle(0, 1);
    // Wait for the last joins' news to be out, then count from here.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    uint64_t before = 0;
    for (const auto& link : links)
        before += link->sent.load();

    const auto frame =
        protocol::encode(protocol::ClientMessage{protocol::RaiseEvent{1, int32_t{12345}, false}});
    const uint64_t expected = static_cast<uint64_t>(clients) * events * 3;
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> feeding;
    for (int f = 0; f < feeders; ++f)
        feeding.emplace_back([&, f] {
            for (int e = 0; e < events; ++e)
                for (int c = f; c < clients; c += feeders)
                    core.receive(ids[static_cast<std::size_t>(c)], frame);
        });
    for (auto& thread : feeding)
        thread.join();
    const auto deadline = start + std::chrono::seconds(120);
    uint64_t delivered = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        delivered = 0;
        for (const auto& link : links)
            delivered += link->sent.load(std::memory_order_relaxed);
        delivered -= before;
        if (delivered >= expected)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (delivered < expected)
        std::fprintf(stderr, "only %llu of %llu deliveries\n",
                     static_cast<unsigned long long>(delivered),
                     static_cast<unsigned long long>(expected));
    return static_cast<double>(delivered) / took.count();
}

} // namespace

int main(int argc, char** argv) {
    server::log::setLevel(server::log::Level::Off);
    const int lanes = intFlag(argc, argv, "--lanes", 1);
    const int feeders = intFlag(argc, argv, "--feeders", 4);
    const int rooms = intFlag(argc, argv, "--rooms", 1000);
    const int events = intFlag(argc, argv, "--events", 100);
    const int runs = intFlag(argc, argv, "--runs", 3);
    std::vector<double> rates;
    for (int i = 0; i < runs; ++i)
        rates.push_back(runOnce(lanes, feeders, rooms, events));
    std::sort(rates.begin(), rates.end());
    std::printf("lanes %d feeders %d rooms %d: deliveries/s min %.0f median %.0f max %.0f\n", lanes,
                feeders, rooms, rates.front(), rates[rates.size() / 2], rates.back());
    return 0;
}
