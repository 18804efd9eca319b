// Analytics batches through the real server core into a real SQLite file on the machine's own
// disk (the system's temporary folder: set TMPDIR to measure another one): acknowledged durable
// batches per second with 1, 16 and 256 senders that each wait for their answer before sending
// again, for batches of 1, 20 and 100 events; and resends, answered without writing.
//
// Every batch comes from a device and an address of its own, so the rate limits (which a real
// device never reaches) do not refuse the load; what is measured is decoding, the store's group
// commit and the answer.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "tests/server/backend/backend_fixture.h"

namespace {

using backend_test::Backend;
using backend_test::json;

std::string batchBody(int64_t n, int64_t events) {
    json list = json::array();
    for (int64_t i = 0; i < events; ++i)
        list.push_back({{"Name", i % 2 ? "Started 2 Player Match" : "Created Private Table"},
                        {"Time", 1'700'000'000'000 + i},
                        {"Params", {{"stake", 10'000}, {"mode", "Classic"}}}});
    const auto id = std::to_string(1'000'000'000'000 + n);
    return json{{"DeviceId", "bench-device-" + id},
                {"BatchId", "bench-batch-" + id},
                {"Events", std::move(list)}}
        .dump();
}

/// Sends batches `first` .. `first + total - 1` with `senders` in flight at once; returns the
/// ones answered 200.
int64_t sendBatches(Backend& backend, int64_t first, int64_t total, int64_t senders,
                    int64_t events) {
    int64_t sent = 0;
    int64_t answered = 0;
    int64_t kept = 0;
    std::function<void()> next = [&] {
        const auto n = first + sent++;
        server::HttpRequest request{"POST", "/analytics/WriteEvents", batchBody(n, events)};
        request.peerAddress = "bench-address-" + std::to_string(n);
        backend.send(request, [&](const server::HttpResponse& response) {
            ++answered;
            kept += response.status == 200 ? 1 : 0;
            if (sent < total)
                next();
        });
    };
    for (int64_t i = 0; i < senders && i < total; ++i)
        next();
    backend.runUntil([&] { return answered == total; });
    return kept;
}

void BM_DurableBatches(benchmark::State& state) {
    server::log::setLevel(server::log::Level::Off);
    const int64_t senders = state.range(0);
    const int64_t events = state.range(1);
    server::storage::TempFolder data;
    Backend backend(data.path());
    int64_t kept = 0;
    constexpr int64_t kPerIteration = 512;
    for (auto _ : state)
        kept += sendBatches(backend, kept, kPerIteration, senders, events);
    if (kept != static_cast<int64_t>(state.iterations()) * kPerIteration)
        state.SkipWithError("a batch was refused");
    state.SetItemsProcessed(kept);
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(kept * events), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DurableBatches)
    ->ArgNames({"senders", "events"})
    ->ArgsProduct({{1, 16, 256}, {1, 20, 100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// The same 512 batches sent again and again: each answered Repeated, nothing written. Twenty
/// rounds stay inside each device's burst.
void BM_Resends(benchmark::State& state) {
    server::log::setLevel(server::log::Level::Off);
    server::storage::TempFolder data;
    Backend backend(data.path());
    constexpr int64_t kBatches = 512;
    sendBatches(backend, 0, kBatches, 16, 20);
    int64_t kept = 0;
    for (auto _ : state)
        kept += sendBatches(backend, 0, kBatches, state.range(0), 20);
    if (kept != static_cast<int64_t>(state.iterations()) * kBatches)
        state.SkipWithError("a resend was refused");
    state.SetItemsProcessed(kept);
}
BENCHMARK(BM_Resends)
    ->ArgName("senders")
    ->Arg(16)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
