#pragma once
// Devices with the real login scene and backend manager, and the whole server (backend, social
// sandbox, rooms, chat) they talk to over the in-memory network. Each device keeps its settings
// and sealed password in a folder, so a second start is a new device on that folder.

#include "core/game_manager.h"
#include "core/static_strings.h"
#include "menu/prefs_keys.h"
#include "online/facebook_manager.h"
#include "online/online_services.h"
#include "online/play_fab_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/pictures/picture_downloads.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/text.h"
#include "platform/net/bindings.h"
#include "platform/net/http_analytics_client.h"
#include "platform/net/ui/picture_fetch.h"
#include "platform/net/url_getter.h"
#include "platform/services/sealed_file_credentials.h"
#include "scenes/login_scene.h"
#include "scenes/scenes.h"
#include "server/core/log.h"
#include "server/transport/memory_transport.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace signin_test {

using namespace std::chrono_literals;

inline constexpr const char* kServer = "marbolt-server";

/// Plays the person in front of the social sign-in page.
struct ScriptedPerson final : net::SignInPresenter {
    std::optional<net::SignInAnswer> answer; ///< nullopt: cancels
    /// The game's time scale each time the page was shown.
    std::vector<float> timeScales;
    void showSignIn(const net::SignInChoices& /*choices*/,
                    std::function<void(net::SignInAnswer)> respond) override {
        if (engine::App* app = engine::App::currentOrNull()) {
            timeScales.push_back(app->timeScale);
        }
        respond(answer.value_or(net::SignInAnswer{}));
    }
    /// False: cancels invitations and shares.
    bool confirms = true;
    void confirm(const std::string& /*title*/, const std::string& /*detail*/,
                 std::function<void(bool)> respond) override {
        respond(confirms);
    }
};

/// Backend settings fit for tests: cheap password hashes.
inline server::ServiceTable testServices() {
    server::backend::BackendOptions options;
    options.passwords = {.memoryBytes = 64 * 1024, .passes = 1};
    options.publicUrl = "http://play.test";
    return server::standardServices(options);
}

/// The server and the network the devices share.
struct World {
    World() {
        server::log::setLevel(server::log::Level::Off);
        server.server.setWaker([this] {
            std::lock_guard lock(mutex);
            ++wakes;
            woken.notify_all();
        });
    }
    ~World() { server.server.setWaker({}); }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Waits a little (real time) for the server's threads to post an answer; returns at once
    /// when one came since `seen`.
    void awaitServer(int seen) {
        std::unique_lock lock(mutex);
        woken.wait_for(lock, std::chrono::milliseconds(1), [&] { return wakes != seen; });
    }
    int wakeCount() {
        std::lock_guard lock(mutex);
        return wakes;
    }

    net::MemoryNetwork network{7};
    server::MemoryServer server{network, kServer, {}, server::randomKey(), testServices()};
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
};

// The server hashes and stores on threads of its own, in real time, while a frame of the
// devices takes microseconds: the clients wait long in virtual time, and the runs give them room.
inline constexpr auto kAnswerTimeout = std::chrono::minutes(10);
inline constexpr double kRunSeconds = 900;

/// One device on its own folder, started on the splash scene as the app starts.
class Device {
public:
    /// Puts something between the game and its social client (or returns it as it is).
    using SocialWrap =
        std::function<std::shared_ptr<net::SocialClient>(std::shared_ptr<net::SocialClient>)>;

    /// Puts something between the game and its backend client (or returns it as it is).
    using BackendWrap =
        std::function<std::shared_ptr<net::BackendClient>(std::shared_ptr<net::BackendClient>)>;

    Device(World& world, const std::filesystem::path& folder, const SocialWrap& wrap = {},
           const BackendWrap& wrapBackend = {})
        : world_(world), app(configIn(folder)) {
        engine::App::Scope scope(app);
        app.setService<services::CredentialStore>(std::make_shared<services::SealedFileCredentials>(
            folder / "password.sealed", folder / "key" / "password.key"));
        std::shared_ptr<net::SocialClient> social =
            net::makeMemorySocialClient(world.network, kServer, "marbolt");
        social->setPresenter(&person);
        if (wrap) {
            social = wrap(std::move(social));
        }
        net::DeviceClients clients = net::makeMemoryClients(world.network);
        std::shared_ptr<net::HttpBackendClient> http =
            net::makeMemoryBackendClient(world.network, kServer, {}, {}, kAnswerTimeout);
        analytics = net::makeMemoryAnalyticsClient(
            world.network, kServer, net::AnalyticsQueue(folder / "analytics-queue.json"),
            net::sessionOf(http), {}, {}, kAnswerTimeout);
        std::shared_ptr<net::BackendClient> backend = http;
        if (wrapBackend) {
            backend = wrapBackend(std::move(backend));
        }
        registerOnlineServices(app,
                               {std::move(backend), std::move(social), std::move(clients.rooms),
                                std::move(clients.chat), kServer, analytics});
        downloads = std::make_shared<engine::PictureDownloads>(
            std::make_unique<net::HttpPictureFetcher>(net::makeMemoryUrlGetter(world.network)));
        engine::registerPictureDownloads(app, downloads);
        scenes::registerAll(app);
        app.scenes().LoadScene(scenes::kLoginScene);
    }

    /// Runs frames and the network together until `done` holds (at most `seconds`).
    bool runUntil(const std::function<bool()>& done, double seconds = kRunSeconds) {
        engine::App::Scope scope(app);
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            app.step(1.0f / 60);
            world_.network.advance(16ms);
            std::this_thread::yield(); // lets the server's threads finish what they hold
            if (done()) {
                return true;
            }
        }
        return done();
    }
    void run(double seconds) {
        runUntil([] { return false; }, seconds);
    }
    bool inMenu() {
        return app.scenes().activeSceneName() == scenes::kMenuScene && rooms()->inLobby();
    }
    net::RoomsClient* rooms() { return app.service<net::RoomsClient>(); }
    GameManager& gm() { return app.singleton<GameManager>(); }
    FacebookManager& fb() { return *gm().facebookManager; }
    PlayFabManager& playFab() { return *gm().playfabManager; }
    std::optional<std::string> stored(const prefs::TextKey& key) {
        return prefs::read(app.settings(), key);
    }
    engine::GameObject* object(const std::string& path) {
        return app.sceneRoot().findChild("Canvas/" + path);
    }
    bool shown(const std::string& path) {
        engine::GameObject* o = object(path);
        return o != nullptr && o->activeInHierarchy();
    }
    bool tap(const std::string& path) {
        engine::App::Scope scope(app);
        engine::GameObject* o = object(path);
        return o != nullptr && o->getComponent<engine::Button>()->click();
    }
    void type(const std::string& path, const std::string& text) {
        object(path)->getComponent<engine::InputField>()->setText(text);
    }
    std::string text(const std::string& path) {
        return object(path)->getComponent<engine::Text>()->text;
    }
    bool logged(std::string_view line) { return app.console().contains(line); }

    /// The account's data as the server keeps it, read through this device's backend client.
    net::UserData serverData(const std::string& id) {
        std::optional<net::UserData> read;
        net::BackendRequest request = app.service<net::BackendClient>()->getUserData(
            id, [&](net::UserData d) { read = std::move(d); }, [](const std::string&) {});
        // The read is answered by the store's thread in real time: between frames, give it
        // room until it has answered (bounded), rather than a fixed number of frames.
        engine::App::Scope scope(app);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!read && std::chrono::steady_clock::now() < deadline) {
            const int seen = world_.wakeCount();
            app.step(1.0f / 60);
            world_.network.advance(16ms);
            if (!read)
                world_.awaitServer(seen);
        }
        return read.value_or(net::UserData{});
    }

    /// Waits until the server holds `value` under `key` of account `id` (writes are not
    /// awaited by the game).
    bool serverHolds(const std::string& id, const std::string& key, const std::string& value) {
        for (int i = 0; i < 200; ++i) {
            const net::UserData data = serverData(id);
            if (auto it = data.find(key); it != data.end() && it->second == value) {
                return true;
            }
        }
        return false;
    }

    ScriptedPerson person;
    std::shared_ptr<engine::PictureDownloads> downloads;
    std::shared_ptr<net::HttpAnalyticsClient> analytics;

private:
    static engine::AppConfig configIn(const std::filesystem::path& folder) {
        engine::AppConfig config;
        config.settingsFile = folder / "settings.json";
        // Devices on different folders draw different guest identities, as two phones do.
        config.seed = std::hash<std::string>{}(folder.string());
        return config;
    }
    World& world_;

public:
    engine::App app;

private:
    engine::App::Scope current_{app};
};

/// A new account made by a device of its own under `customId`, holding `data` (nothing written
/// when it is empty); its id, empty when the login failed.
inline std::string makeAccount(World& world, const std::string& customId,
                               const net::UserData& data) {
    TempFolder other;
    Device maker(world, other.path());
    std::optional<std::string> id;
    net::BackendRequest login = maker.app.service<net::BackendClient>()->LoginWithCustomID(
        {StaticStrings::PlayFabTitleID(), customId, true},
        [&](const net::LoginResult& r) { id = r.PlayFabId; }, [](const net::BackendFailure&) {});
    if (!maker.runUntil([&] { return id.has_value(); })) {
        return {};
    }
    if (!data.empty()) {
        bool written = false;
        net::BackendRequest write = maker.app.service<net::BackendClient>()->updateUserData(
            data, [&] { written = true; }, [](const std::string&) {});
        if (!maker.runUntil([&] { return written; })) {
            return {};
        }
    }
    return *id;
}

} // namespace signin_test
