// marbolt: opens the game window on one device and runs the game until it is closed.

#include "art/sprite_keys.h"
#include "art_assets.h"
#include "platform/engine/app.h"
#include "platform/engine/sdl/window.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/net/ui/social_sign_in_dialog.h"
#include "platform/services/sealed_file_credentials.h"
#include "rewards/rewarded_video.h"
#include "scenes/login_scene.h"
#include "scenes/matchmaking_scene.h"
#include "scenes/reward_windows.h"
#include "scenes/scenes.h"
#include "server_clients.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const auto kProcessStart = std::chrono::steady_clock::now();

/// True when the local seat's dice is ready to be rolled: the match has become playable.
bool localDiceReady(engine::App& app) {
    engine::GameObject* dice = app.findIncludingInactive("Canvas") != nullptr
                                   ? app.sceneRoot().findChild("Canvas/Player0/Main/Dice")
                                   : nullptr;
    if (dice == nullptr || !dice->activeInHierarchy()) {
        return false;
    }
    const auto* button = dice->getComponent<engine::Button>();
    return button != nullptr && button->interactable && button->isActiveAndEnabled();
}

/// True when the match's result window is up.
bool resultWindowShown(engine::App& app) {
    const engine::GameObject* results = app.findIncludingInactive("GameFinishWindow");
    return results != nullptr && results->activeInHierarchy();
}

/// A rewarded video that is always ready and counts as watched at once.
class InstantVideo : public rewards::RewardedVideo {
public:
    bool IsRewardedReady() override { return true; }
    void ShowRewardedPriority(std::function<void()> onReward) override { onReward(); }
    void RequestAdverts() override {}
};

/// The social sign-in dialog drawn in the game's own art.
net::SignInDialogLook signInLook() {
    return {art::uiKey("window"), art::uiKey("panel"), art::uiKey("avatar_frame"),
            art::uiKey("button_green"), art::uiKey("button_grey")};
}

/// The social sign-in dialog with made-up identities, for looking at it.
std::unique_ptr<net::SocialSignInDialog> showSocialDialogDemo(engine::App& app) {
    engine::GameObject* backdrop = app.createObject("DemoBackdrop");
    backdrop->rect.fill();
    backdrop->addComponent<engine::Image>(engine::Sprite{art::uiKey("menu_background")});
    auto dialog = std::make_unique<net::SocialSignInDialog>(app, signInLook());
    net::SignInChoices choices;
    choices.app = "Marbolt";
    choices.requested = {"public_profile", "email", "user_friends"};
    choices.identities = {{"100001", "Anna Kowalska", ""},
                          {"100002", "Ben Okafor", ""},
                          {"100003", "Chloe Martin", ""}};
    dialog->showSignIn(choices, [](const net::SignInAnswer& answer) {
        std::printf("social sign-in: %s %s\n", answer.grant ? "granted as" : "cancelled",
                    answer.identityId.empty() ? answer.newName.c_str() : answer.identityId.c_str());
    });
    return dialog;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Marbolt, the game window"};
    std::string profile = "default";
    std::string window = "540x960";
    bool autoplay = false;
    bool skipMenu = false;
    int seats = 4;
    std::string mode = "classic";
    std::string screenshot;
    double after = 3;
    std::uint64_t seed = 0;
    float timeScale = 1;
    bool traceStartup = false;
    bool traceFrames = false;
    bool socialDialogDemo = false;
    cli.add_option("--profile", profile, "Device data folder under $XDG_DATA_HOME/marbolt/")
        ->check([](const std::string& name) {
            const bool plain =
                !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
                                     std::string::npos;
            return plain ? std::string() : std::string("letters, digits, '-' and '_' only");
        });
    cli.add_option("--window", window, "Window size in points, WxH");
    cli.add_flag("--autoplay", autoplay,
                 "Start a local match at once and let the local seat play itself");
    cli.add_flag("--skip-menu", skipMenu, "Start a local match at once, played by you");
    cli.add_option("--seats", seats, "Seats of the local match")->check(CLI::IsMember({2, 4}));
    cli.add_option("--mode", mode, "Rules of the local match")
        ->check(CLI::IsMember({"classic", "master", "quick"}));
    auto* shot = cli.add_option("--screenshot", screenshot,
                                "Save the window content to this PNG file, then exit");
    cli.add_option("--after", after, "Seconds after start for --screenshot")
        ->needs(shot)
        ->check(CLI::NonNegativeNumber);
    bool onResults = false;
    cli.add_flag(
           "--on-results", onResults,
           "Take the --screenshot when the result window shows; --after is then the time limit")
        ->needs(shot);
    auto* seedOption = cli.add_option("--seed", seed, "Seed of the random generator");
    cli.add_option("--time-scale", timeScale, "Game speed (demos and tests)")
        ->check(CLI::Range(0.1f, 100.f));
    cli.add_flag("--trace-startup", traceStartup, "Print when the first frames reach the screen");
    cli.add_flag("--trace-frames", traceFrames, "Print the work time of every drawn frame");
    std::string openScreen;
    std::vector<std::string> screens(std::begin(scenes::kLoginScreens),
                                     std::end(scenes::kLoginScreens));
    screens.insert(screens.end(), std::begin(scenes::kRewardWindows),
                   std::end(scenes::kRewardWindows));
    screens.insert(screens.end(), std::begin(scenes::kMatchmakingScreens),
                   std::end(scenes::kMatchmakingScreens));
    cli.add_option("--open", openScreen,
                   "Open a login or matchmaking screen, or a reward window of the menu, "
                   "without signing in (for a look at it)")
        ->check(CLI::IsMember(screens))
        ->excludes("--autoplay", "--skip-menu");
    std::string tap;
    double tapAfter = 1;
    cli.add_option("--tap", tap,
                   "Press the button of the object of this name after --tap-after seconds")
        ->needs(shot);
    cli.add_option("--tap-after", tapAfter, "Seconds after start for --tap")
        ->check(CLI::NonNegativeNumber);
    bool freeVideos = false;
    cli.add_flag("--free-videos", freeVideos,
                 "Rewarded videos count as watched at once (for a look at the rewards)");
    cli.add_flag("--social-dialog-demo", socialDialogDemo,
                 "Show the social sign-in dialog with made-up identities instead of the game");
    std::string server = kDefaultServer;
    cli.add_option("--server", server, "Game server: http://host:port (or ws://host:port)")
        ->capture_default_str();
    bool offline = false;
    cli.add_flag("--offline", offline,
                 "No game server: a guest plays practice matches on this device only");
    bool headless = false;
    cli.add_flag("--headless", headless,
                 "No window: sign in with --login, print account id, coins and name, exit");
    HeadlessLogin headlessLogin;
    cli.add_option("--login", headlessLogin.way, "How --headless signs in")
        ->check(CLI::IsMember({"guest", "email", "social"}));
    cli.add_option("--email", headlessLogin.email, "E-mail address for --login email");
    cli.add_option("--password", headlessLogin.password, "Password for --login email");
    cli.add_option("--social-name", headlessLogin.socialName,
                   "Social identity for --login social (default: the profile's name)");
    CLI11_PARSE(cli, argc, argv);
    const std::string hostPort = serverHostPort(server);
    if (!offline && hostPort.empty()) {
        std::fprintf(stderr, "marbolt: --server wants http://host:port\n");
        return 2;
    }

    engine::sdl::WindowOptions options;
    if (std::sscanf(window.c_str(), "%dx%d", &options.width, &options.height) != 2 ||
        options.width < 90 || options.height < 160) {
        std::fprintf(stderr, "marbolt: --window wants WxH, at least 90x160\n");
        return 2;
    }
    options.screenshotPath = screenshot;
    options.screenshotAfter = after;
    if (onResults) {
        options.screenshotWhen = resultWindowShown;
    }
    options.traceStartup = traceStartup;
    options.traceFrames = traceFrames;
    options.processStart = kProcessStart;

    engine::AppConfig config;
    config.deviceName = "marbolt";
    config.profile = profile;
    if (seedOption->count() > 0) {
        config.seed = seed;
    } else {
        config.seed =
            static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    }

    if (headless) {
        if (offline) {
            std::fprintf(stderr, "marbolt: --headless signs in, it needs a server\n");
            return 2;
        }
        try {
            engine::App app(config);
            app.setService<services::CredentialStore>(
                std::make_shared<services::SealedFileCredentials>(
                    services::SealedFileCredentials::forProfile(profile)));
            registerOnlineServices(app, makeServerClients(hostPort, profile));
            return runHeadlessLogin(app, headlessLogin);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "marbolt: %s\n", e.what());
            return 1;
        }
    }

    try {
        const ArtAssets assets;
        engine::App app(config);
        engine::sdl::GameWindow gameWindow(app, assets, options);
        app.timeScale = timeScale;
        app.setService<services::CredentialStore>(std::make_shared<services::SealedFileCredentials>(
            services::SealedFileCredentials::forProfile(profile)));
        gameWindow.addMilestone({"first frame of the login scene", [](engine::App& a) {
                                     return a.scenes().activeSceneName() == scenes::kLoginScene;
                                 }});
        gameWindow.addMilestone({"first frame of the menu", [](engine::App& a) {
                                     return a.scenes().activeSceneName() == scenes::kMenuScene;
                                 }});
        gameWindow.addMilestone({"first frame of the match", [](engine::App& a) {
                                     return a.scenes().activeSceneName() == "GameScene";
                                 }});
        gameWindow.addMilestone(
            {"first interactive frame of the match (local dice ready)", localDiceReady});
        gameWindow.addMilestone({"result window on screen", resultWindowShown});
        std::unique_ptr<net::SocialSignInDialog> signInDialog;
        if (!offline) {
            OnlineClients clients = makeServerClients(hostPort, profile);
            signInDialog = std::make_unique<net::SocialSignInDialog>(app, signInLook());
            clients.social->setPresenter(signInDialog.get());
            registerOnlineServices(app, clients);
        }
        scenes::registerAll(app);
        if (freeVideos) {
            app.setService<rewards::RewardedVideo>(std::make_shared<InstantVideo>());
        }
        std::unique_ptr<net::SocialSignInDialog> demoDialog;
        if (socialDialogDemo) {
            engine::App::Scope scope(app);
            demoDialog = showSocialDialogDemo(app);
        } else if (autoplay || skipMenu) {
            scenes::LocalMatchOptions match;
            match.seats = seats;
            match.mode = mode == "master"  ? MyGameMode::Master
                         : mode == "quick" ? MyGameMode::Quick
                                           : MyGameMode::Classic;
            match.autoplayLocalSeat = autoplay;
            scenes::startLocalMatch(app, match);
        } else if (std::find(std::begin(scenes::kRewardWindows), std::end(scenes::kRewardWindows),
                             openScreen) != std::end(scenes::kRewardWindows)) {
            scenes::openMenuWindow(app, openScreen);
        } else if (openScreen.starts_with("matchmaking")) {
            scenes::openMatchmakingScreen(app, openScreen);
        } else if (!openScreen.empty()) {
            scenes::openLoginScreen(app, openScreen);
        } else {
            app.scenes().LoadScene(0);
        }
        if (!tap.empty()) {
            // A scripted press, for screenshots of what a button starts.
            auto done = std::make_shared<bool>(false);
            app.addFrameService([&app, tap, tapAfter, done] {
                if (*done || app.preciseTime() < tapAfter) {
                    return;
                }
                *done = true;
                engine::GameObject* target = app.findIncludingInactive(tap);
                auto* button = target != nullptr ? target->getComponent<engine::Button>() : nullptr;
                if (button == nullptr || !button->click()) {
                    std::fprintf(stderr, "marbolt: --tap found no pressable %s\n", tap.c_str());
                }
            });
        }
        return gameWindow.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marbolt: %s\n", e.what());
        return 1;
    }
}
