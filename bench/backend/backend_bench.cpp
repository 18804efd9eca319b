// Cost of the backend's credential work: a password hash and check at the default cost (what
// one login or registration spends on a pool thread), and a ticket lookup (every request).

#include <benchmark/benchmark.h>

#include <string>

#include "server/backend/password_hasher.h"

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

} // namespace

BENCHMARK_MAIN();
