// Cost of the engine's frame loop and of its delayed calls.

#include "platform/engine/app.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using engine::App;
using engine::AppConfig;

AppConfig benchConfig() {
    AppConfig config;
    config.persistSettings = false;
    return config;
}

// A component with a little per-frame work.
struct Spinner : engine::Component {
    float angle = 0;
    void Update() override {
        angle += 90 * app().deltaTime();
        gameObject()->rect.rotation = angle;
    }
};

// One frame of a scene of `objects` updating objects with `pending` delayed calls waiting.
void BM_Frame(benchmark::State& state) {
    const auto objects = static_cast<int>(state.range(0));
    const auto pending = static_cast<int>(state.range(1));
    App app(benchConfig());
    for (int i = 0; i < objects; ++i) {
        app.createObject("Object" + std::to_string(i))->addComponent<Spinner>();
    }
    auto* owner = app.createObject("Timers")->addComponent<engine::Component>();
    for (int i = 0; i < pending; ++i) {
        // Far enough out that none comes due while the benchmark runs.
        owner->Invoke("Timer" + std::to_string(i), 1e6f + static_cast<float>(i), [] {});
    }
    app.step(1.f / 60.f); // everything starts
    for (auto _ : state) {
        app.step(1.f / 60.f);
    }
    state.counters["objects"] = objects;
    state.counters["pendingCalls"] = static_cast<double>(app.scheduler().pending());
    state.SetItemsProcessed(state.iterations() * objects);
}
BENCHMARK(BM_Frame)->Args({2000, 500})->Args({2000, 0})->Unit(benchmark::kMicrosecond);

// Scheduling `calls` named delayed calls spread over one second, then running them all.
void BM_ScheduleAndRunCalls(benchmark::State& state) {
    const auto calls = static_cast<int>(state.range(0));
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(calls));
    for (int i = 0; i < calls; ++i) {
        names.push_back("Call" + std::to_string(i % 64));
    }
    long ran = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<App>(benchConfig());
        auto* owner = app->createObject("Owner")->addComponent<engine::Component>();
        state.ResumeTiming();
        for (int i = 0; i < calls; ++i) {
            const float delay = static_cast<float>((i * 7919) % calls) / static_cast<float>(calls);
            owner->Invoke(names[static_cast<std::size_t>(i)], delay, [&ran] { ++ran; });
        }
        app->step(1.5f);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    if (ran != static_cast<long>(state.iterations()) * calls) {
        state.SkipWithError("not every call ran");
    }
    state.SetItemsProcessed(state.iterations() * calls);
}
BENCHMARK(BM_ScheduleAndRunCalls)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
