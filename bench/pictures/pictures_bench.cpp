// What a social picture costs the device: reading the PNG, fitting it into an avatar disc, and a
// whole download (server draws, network carries, device decodes) on the in-memory network.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/engine/app.h"
#include "platform/engine/pictures/picture_downloads.h"
#include "platform/net/bindings.h"
#include "platform/net/ui/picture_fetch.h"
#include "platform/net/url_getter.h"
#include "server/core/log.h"
#include "server/services.h"
#include "server/social/picture.h"
#include "server/transport/memory_transport.h"

namespace {

using namespace std::chrono_literals;

void BM_DecodePng(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const std::string file = server::social::picturePng("bench-identity", side, side);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::decodePng(file, 1024));
    }
    state.counters["bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DecodePng)->Arg(100)->Arg(200)->Arg(512);

void BM_FitIntoAvatarDisc(benchmark::State& state) {
    const int target = static_cast<int>(state.range(0));
    const auto decoded =
        engine::decodePng(server::social::picturePng("bench-identity", 200, 200), 1024);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::fitPicture(*decoded.picture, target, target, true));
    }
}
BENCHMARK(BM_FitIntoAvatarDisc)->Arg(80)->Arg(138)->Arg(276);

/// An identity of the sandbox, made through its sign-in page; the address of its picture without
/// the size.
std::string identityPicture(net::MemoryNetwork& network) {
    auto social = net::makeMemorySocialClient(network, "marbolt-server", "marbolt");
    struct Person final : net::SignInPresenter {
        void showSignIn(const net::SignInChoices& /*choices*/,
                        std::function<void(net::SignInAnswer)> answer) override {
            answer({true, {}, "Bench", {"public_profile"}});
        }
    } person;
    social->setPresenter(&person);
    std::string userId;
    social->logInWithReadPermissions({"public_profile"}, [&](const net::SocialLoginResult& r) {
        userId = r.token ? r.token->userId : "none";
    });
    while (userId.empty()) {
        social->service();
        network.advance(1ms);
    }
    return "http://marbolt-server/social/picture/" + userId;
}

/// One picture the device does not keep yet, from asking to the sprite: the server draws it (its
/// own cache holds 256, the sizes cycle through more), the network carries it, the device
/// decodes it; frames and network step together.
void BM_DownloadFromTheSandbox(benchmark::State& state) {
    server::log::setLevel(server::log::Level::Off);
    net::MemoryNetwork network{3};
    server::MemoryServer memoryServer{network, "marbolt-server", server::Config{},
                                      server::randomKey(), server::standardServices()};
    const std::string picture = identityPicture(network);
    engine::AppConfig config;
    config.persistSettings = false;
    engine::App app(config);
    engine::App::Scope scope(app);
    auto downloads = std::make_shared<engine::PictureDownloads>(
        std::make_unique<net::HttpPictureFetcher>(net::makeMemoryUrlGetter(network)));
    engine::registerPictureDownloads(app, downloads);
    int side = 100;
    int round = 0;
    for (auto _ : state) {
        bool done = false;
        // A fresh address each time (the device keeps what it fetched).
        const std::string url = picture + "?width=" + std::to_string(side) +
                                "&height=" + std::to_string(side) + "&n=" + std::to_string(round++);
        side = side == 400 ? 100 : side + 1;
        downloads->load(url, nullptr, [&done](const engine::PictureResult& r) {
            done = true;
            benchmark::DoNotOptimize(r.sprite);
        });
        while (!done) {
            app.step(1.0f / 60);
            network.advance(1ms);
        }
    }
}
BENCHMARK(BM_DownloadFromTheSandbox)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
