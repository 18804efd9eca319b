// Cost of the house ads on the server's core thread: drawing a creative's picture at the sizes
// the client asks for (then cached), and answering one fill.

#include <benchmark/benchmark.h>

#include "server/ads/ads_service.h"
#include "server/ads/house_creative.h"
#include "server/social/png.h"

namespace {

using namespace server;

// Times drawing house creatives, with and without PNG encoding, and answering a fill request
// through its route handler. Setup stays outside the timed loops, and results go to DoNotOptimize
// so the compiler cannot drop the work.
void BM_DrawCreativePage(benchmark::State& state) {
    const auto& creative = ads::houseCreatives()[state.range(0)];
    for (auto _ : state)
        benchmark::DoNotOptimize(social::encodePng(ads::drawCreative(creative, 540, 960)));
}
// DenseRange includes both ends, so creatives 0 to 3 are each timed separately.
BENCHMARK(BM_DrawCreativePage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Same creative and size as the page benchmark's run 3 but without encoding, so the difference
// between them is the PNG cost.
void BM_DrawOnlyPage(benchmark::State& state) {
    const auto& creative = ads::houseCreatives()[3];
    for (auto _ : state)
        benchmark::DoNotOptimize(ads::drawCreative(creative, 540, 960));
}
BENCHMARK(BM_DrawOnlyPage)->Unit(benchmark::kMillisecond);

void BM_DrawCreativeStrip(benchmark::State& state) {
    const auto& creative = ads::houseCreatives()[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(social::encodePng(ads::drawCreative(creative, 640, 100)));
}
BENCHMARK(BM_DrawCreativeStrip)->Unit(benchmark::kMillisecond);

void BM_Fill(benchmark::State& state) {
    const SystemClock clock;
    Metrics metrics;
    ads::AdsService service({.seed = 1}, metrics, clock);
    HttpRoutes routes;
    service.addRoutes(routes);
    // The handler is looked up once, which keeps route lookup out of the measured time.
    const HttpHandler* fill = routes.find("/ads/fill");
    const HttpRequest request{"GET", "/ads/fill?format=rewarded&unit=bench", ""};
    for (auto _ : state)
        (*fill)(request, [](HttpResponse r) { benchmark::DoNotOptimize(r.body); });
}
BENCHMARK(BM_Fill);

} // namespace

BENCHMARK_MAIN();
