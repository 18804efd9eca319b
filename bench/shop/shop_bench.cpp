// What the shop costs the menu: building the shop window, and drawing the shop's own pictures at
// their on-screen sizes.

#include "art/art.h"
#include "art/sprite_keys.h"
#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "scenes/shop_window.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace {

engine::AppConfig benchConfig() {
    engine::AppConfig config;
    config.persistSettings = false;
    return config;
}

// Replaces the singleton's whole player data, so nothing set earlier remains. Every value is text,
// numbers included.
void giveProfile() {
    GameManager::Instance().myPlayerData =
        MyPlayerData(MyPlayerData::Map{{"Coins", "26500"},
                                       {"Chats", ";'1'"},
                                       {"Emoji", ";'0'"},
                                       {"DiceIndexKey", "0"},
                                       {"PuckIndexKey", "0"},
                                       {"SubscriptionStatusKey", "0"}});
}

// Counts the object itself plus all its descendants, depth first: a canvas with two childless
// children gives 3.
std::size_t objectCount(const engine::GameObject* object) {
    std::size_t count = 1;
    for (std::size_t i = 0; i < object->childCount(); ++i) {
        count += objectCount(object->child(i));
    }
    return count;
}

// Building the shop window (hidden) under an empty canvas.
void BM_BuildShopWindow(benchmark::State& state) {
    engine::App app(benchConfig());
    engine::App::Scope scope(app);
    giveProfile();
    // Lives outside the loop so the counter can report the tree of the last iteration, canvas
    // included.
    std::size_t objects = 0;
    for (auto _ : state) {
        engine::GameObject* canvas = app.createObject("Canvas");
        const scenes::ShopWindow shop = scenes::buildShopWindow(app, canvas, nullptr);
        benchmark::DoNotOptimize(shop.window);
        objects = objectCount(canvas);
        // Tearing the window down and stepping a frame stay off the clock. Each iteration removes
        // its own canvas, so windows don't pile up in the one app that all iterations share.
        state.PauseTiming();
        app.destroy(canvas);
        app.step(1.f / 60.f);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_BuildShopWindow)->Unit(benchmark::kMicrosecond);

// Drawing every shop picture once at the size the shop shows it.
void BM_DrawShopPictures(benchmark::State& state) {
    for (auto _ : state) {
        // The results go to DoNotOptimize so that the compiler can't drop drawing whose output is
        // otherwise unused.
        for (std::string_view name : art::kShopNames) {
            benchmark::DoNotOptimize(art::renderSprite(art::shopKey(name), 176, 170));
        }
        // Packs are drawn by index, from 0 to kPhrasePackCount - 1, at a smaller size than the
        // named pictures.
        for (int pack = 0; pack < art::kPhrasePackCount; ++pack) {
            benchmark::DoNotOptimize(art::renderSprite(art::phrasePackKey(pack), 92, 92));
        }
    }
    // One iteration counts as one item per picture from both loops, so the reported rate is
    // pictures per second: 10 names and 3 packs would make 13 items a pass.
    state.SetItemsProcessed(state.iterations() * (static_cast<long>(std::size(art::kShopNames)) +
                                                  art::kPhrasePackCount));
}
BENCHMARK(BM_DrawShopPictures)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
