// What the server's housekeeping tick costs when no time-out is due, by the number of open
// connections: a server ticks ten times a second whether or not anything happens.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "server/core/log.h"
#include "server/core/server.h"

namespace {

/// Time stands still: every tick comes well before the first time-out.
class StillClock final : public server::Clock {
public:
    server::Time now() const override { return server::Time{0}; }
    int64_t unixSeconds() const override { return 1'700'000'000; }
};

/// A socket that goes nowhere.
class Silent final : public server::Connection {
public:
    void send(protocol::FrameKind /*kind*/, server::SharedFrame /*frame*/) override {}
    void close() override {}
};

// Connections that have just opened: nothing is due for seconds.
void BM_IdleTick(benchmark::State& state) {
    server::log::setLevel(server::log::Level::Off);
    StillClock clock;
    server::Server core(server::Config{}, clock, server::randomKey(), server::ServiceTable{});
    const auto connections = static_cast<int>(state.range(0));
    for (int i = 0; i < connections; ++i) {
        core.open(std::make_shared<Silent>(), "127.0.0.1");
    }
    core.tick(); // the first look finds when the earliest connection is due
    for (auto _ : state) {
        core.tick();
    }
    state.counters["connections"] = connections;
}
BENCHMARK(BM_IdleTick)->Arg(10)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
