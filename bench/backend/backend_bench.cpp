// Cost of the backend's credential work: a password hash and check at the default cost (what
// one login or registration spends on a pool thread), and a ticket lookup (every request).

#include <benchmark/benchmark.h>

#include <string>

#include "server/backend/password_hasher.h"
#include "server/backend/secret_table.h"

namespace {

using namespace server::backend;

void BM_PasswordHashDefault(benchmark::State& state) {
    const PasswordHasher hasher;
    for (auto _ : state)
        benchmark::DoNotOptimize(hasher.hash("correct horse battery staple"));
}
BENCHMARK(BM_PasswordHashDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PasswordVerifyDefault(benchmark::State& state) {
    const PasswordHasher hasher;
    const auto stored = *hasher.hash("correct horse battery staple");
    for (auto _ : state)
        benchmark::DoNotOptimize(hasher.verify(stored, "correct horse battery staple"));
}
BENCHMARK(BM_PasswordVerifyDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

// A live ticket among `range(0)` others.
void BM_TicketLookup(benchmark::State& state) {
    SecretTable table{SecretHasher(newPepper())};
    const server::Time expires = std::chrono::hours(1);
    for (int64_t i = 0; i < state.range(0); ++i)
        table.issue("A" + std::to_string(i), expires);
    const auto ticket = table.issue("ME", expires);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.find(ticket, server::Time{0}));
}
BENCHMARK(BM_TicketLookup)->Arg(1000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
