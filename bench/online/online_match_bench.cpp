// Cost of one whole online match of two to four complete devices through the multi-device
// harness: the rooms server, the in-memory network and every device's scenes.

#include "tests/sim/online_match.h"

#include <benchmark/benchmark.h>

namespace {

// One match per iteration, each on its own seed; the scripts are drawn as marbolt-sim draws them.
void BM_OnlineMatch(benchmark::State& state) {
    const int devices = static_cast<int>(state.range(0));
    int match = 0;
    long long turns = 0;
    for (auto _ : state) {
        const std::uint64_t seed = online_sim::matchSeed(1, match++);
        const online_sim::MatchResult result =
            online_sim::playMatch(online_sim::drawScript(seed, devices, 0, 300), seed);
        turns += result.turns;
        benchmark::DoNotOptimize(result.desync);
    }
    state.counters["matches/s"] =
        benchmark::Counter(static_cast<double>(match), benchmark::Counter::kIsRate);
    state.counters["turns/match"] = match > 0 ? static_cast<double>(turns) / match : 0.0;
}
BENCHMARK(BM_OnlineMatch)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
