// marbolt: opens the game window on one device and runs the game until it is closed.

#include "art/sprite_keys.h"
#include "art_assets.h"
#include "bot_client.h"
#include "platform/engine/app.h"
#include "platform/engine/pictures/picture_downloads.h"
#include "platform/engine/sdl/window.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/net/ads_bindings.h"
#include "platform/net/ui/picture_fetch.h"
#include "platform/net/ui/social_sign_in_dialog.h"
#include "platform/services/sealed_file_credentials.h"
#include "platform/services/share_sheet.h"
#include "rewards/rewarded_video.h"
#include "scenes/ad_overlays.h"
#include "scenes/login_scene.h"
#include "scenes/matchmaking_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/reward_windows.h"
#include "scenes/scenes.h"
#include "server_clients.h"
#include "ui_script.h"

#include <CLI/CLI.hpp>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

/// The system clipboard of the window.
class WindowClipboard final : public services::Clipboard {
public:
    void setText(const std::string& text) override {
        // SDL reports failure with a non-zero result. The failure is printed on stderr and goes no
        // further: the caller gets no sign of it, and the game plays on without the text on the
        // clipboard.
        if (SDL_SetClipboardText(text.c_str()) != 0) {
            std::fprintf(stderr, "marbolt: cannot copy: %s\n", SDL_GetError());
        }
    }
};

/// Profile pictures fetched over TCP from wherever their address points.
std::shared_ptr<engine::PictureDownloads> makePictureDownloads() {
    return std::make_shared<engine::PictureDownloads>(
        std::make_unique<net::HttpPictureFetcher>(net::makeSocketUrlGetter()));
}

// Set while the program's globals are initialised, ahead of the option parsing in main, so
// start-up times measured from it include that work. The steady clock keeps them right when the
// system time is changed meanwhile.
const auto kProcessStart = std::chrono::steady_clock::now();

/// True when the local seat's dice is ready to be rolled: the match has become playable.
bool localDiceReady(engine::App& app) {
    // Without a Canvas the path is not looked up and the dice stays null, which counts as not
    // ready. The question can therefore be asked in a scene that has no match.
    engine::GameObject* dice = app.findIncludingInactive("Canvas") != nullptr
                                   ? app.sceneRoot().findChild("Canvas/Player0/Main/Dice")
                                   : nullptr;
    if (dice == nullptr || !dice->activeInHierarchy()) {
        return false;
    }
    // A visible dice is not enough: its button must also be enabled and interactable. A dice that
    // is drawn but cannot be pressed yet does not make the match playable.
    const auto* button = dice->getComponent<engine::Button>();
    return button != nullptr && button->interactable && button->isActiveAndEnabled();
}

/// True when the match's result window is up.
bool resultWindowShown(engine::App& app) {
    // The lookup also finds a hidden window, so finding the object proves nothing; its active
    // state decides. Both the milestone and the --on-results screenshot use this test, so they
    // agree on when a match has ended.
    const engine::GameObject* results = app.findIncludingInactive("GameFinishWindow");
    return results != nullptr && results->activeInHierarchy();
}

/// A rewarded video that is always ready and counts as watched at once.
class InstantVideo : public rewards::RewardedVideo {
public:
    bool IsRewardedReady() override { return true; }
    void ShowRewardedPriority(std::function<void()> onReward,
                              std::function<void()> /*onNoReward*/) override {
        // The reward is paid inside this call, before it returns, so a caller must have its own
        // state ready before it asks for the video. The no-reward callback is never run.
        onReward();
    }
    void RequestAdverts() override {}
};

/// The social sign-in dialog drawn in the game's own art.
net::SignInDialogLook signInLook() {
    // The keys are matched by position, so their order must follow the fields of SignInDialogLook.
    // Swapping two of them still compiles and draws the wrong art.
    return {art::uiKey("window"), art::uiKey("panel"), art::uiKey("avatar_frame"),
            art::uiKey("button_green"), art::uiKey("button_grey")};
}

/// The social sign-in dialog with made-up identities, for looking at it.
std::unique_ptr<net::SocialSignInDialog> showSocialDialogDemo(engine::App& app) {
    // Builds a full-screen backdrop and a dialog with three invented identities. The caller owns
    // the returned dialog and has to hold it for as long as it should stay on screen.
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
    // Prints the id when the answer carries one and the typed name otherwise. A granted answer
    // with identity 100002 gives "social sign-in: granted as 100002"; one with an empty id and the
    // new name Eva gives "granted as Eva".
    dialog->showSignIn(choices, [](const net::SignInAnswer& answer) {
        std::printf("social sign-in: %s %s\n", answer.grant ? "granted as" : "cancelled",
                    answer.identityId.empty() ? answer.newName.c_str() : answer.identityId.c_str());
    });
    return dialog;
}

} // namespace

// Parses and checks the options first, then takes one of two paths: headless, which returns before
// any window or art is created, or the game window. Option combinations refused here exit with 2;
// exceptions, failed logins and failed scripts exit with 1.
int main(int argc, char** argv) {
    // The parser keeps references to the variables bound below and fills them in CLI11_PARSE.
    // Until then they hold their defaults, so nothing may be decided from them earlier, and they
    // must outlive the parser's use of them.
    CLI::App cli{"Marbolt, the game window"};
    std::string profile = "default";
    std::string window = "540x960";
    bool autoplay = false;
    bool skipMenu = false;
    // Shared by local matches and bots. It is copied over BotOptions::seats after parsing, so a
    // --bot without --seats plays tables of 4, not the 2 that BotOptions starts with.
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
            // The name becomes a folder, so separators and dots are refused: "bot_2" passes,
            // "../x" does not. For CLI11 an empty string from a check means the value is accepted;
            // other text is the error shown to the user.
            const bool plain =
                !name.empty() && name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
                                     std::string::npos;
            return plain ? std::string() : std::string("letters, digits, '-' and '_' only");
        });
    cli.add_option("--window", window, "Window size in points, WxH");
    cli.add_flag("--autoplay", autoplay,
                 "Start a local match at once and let the local seat play itself");
    bool autoplayMenuMatches = false;
    cli.add_flag("--autoplay-menu-matches", autoplayMenuMatches,
                 "Local matches started from the menu play the local seat by themselves");
    cli.add_flag("--skip-menu", skipMenu, "Start a local match at once, played by you");
    cli.add_option("--seats", seats, "Seats of the local match, or of the tables a --bot plays")
        ->check(CLI::IsMember({2, 4}));
    cli.add_option("--mode", mode, "Rules of the local match, or of a --bot's tables")
        ->check(CLI::IsMember({"classic", "master", "quick"}));
    // The option is kept in a variable because --after, --on-results and --tap declare that they
    // need it. Given without --screenshot, they end in a parse error.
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
    // Kept so that its count can be asked after parsing. The value alone cannot tell an explicit
    // --seed 0 from no seed at all.
    auto* seedOption = cli.add_option("--seed", seed, "Seed of the random generator");
    cli.add_option("--time-scale", timeScale,
                   "Game speed (demos and tests; for a --bot, inside its matches)")
        ->check(CLI::Range(0.1f, 100.f));
    cli.add_flag("--trace-startup", traceStartup, "Print when the first frames reach the screen");
    cli.add_flag("--trace-frames", traceFrames, "Print the work time of every drawn frame");
    bool runUnfocused = false;
    cli.add_flag("--run-unfocused", runUnfocused,
                 "Keep playing while another window has the focus (several devices on one "
                 "screen); otherwise losing the focus pauses the game as leaving a phone's app "
                 "does");
    std::string openScreen;
    // Gathers the names --open accepts from the same arrays the scenes provide, so a name added to
    // one of them is accepted without a change here. It also has to reach the right opener in the
    // chain of branches further down.
    std::vector<std::string> screens(std::begin(scenes::kLoginScreens),
                                     std::end(scenes::kLoginScreens));
    screens.insert(screens.end(), std::begin(scenes::kRewardWindows),
                   std::end(scenes::kRewardWindows));
    screens.insert(screens.end(), std::begin(scenes::kMenuWindows), std::end(scenes::kMenuWindows));
    screens.insert(screens.end(), std::begin(scenes::kMatchmakingScreens),
                   std::end(scenes::kMatchmakingScreens));
    screens.insert(screens.end(), std::begin(scenes::kAdPreviews), std::end(scenes::kAdPreviews));
    screens.emplace_back(scenes::kShopWindow);
    cli.add_option("--open", openScreen,
                   "Open a login or matchmaking screen, the menu with one of its windows (the shop "
                   "among them) or an advert of the server's house ads, without signing in (for a "
                   "look at it)")
        ->check(CLI::IsMember(screens))
        ->excludes("--autoplay", "--skip-menu");
    std::vector<std::string> taps;
    // Paired with the taps by index, not by their place among the other options: the first
    // --tap-after belongs to the first --tap, wherever each stands on the command line.
    std::vector<double> tapAfters;
    cli.add_option(
           "--tap", taps,
           "Press the button of the object of this name (or scene path) after --tap-after seconds "
           "(repeat both for several presses, in order)")
        ->needs(shot);
    cli.add_option("--tap-after", tapAfters, "Seconds after start for each --tap (default 1)")
        ->check(CLI::NonNegativeNumber);
    std::string scriptFile;
    cli.add_option("--script", scriptFile,
                   "Walk through the game by the steps of this file (tap, wait-for, expect-text, "
                   "print, screenshot; see app/ui_script.h), then exit; 1 when a step fails")
        ->check(CLI::ExistingFile);
    scenes::AdvertSettings advertSettings;
    cli.add_flag("--ad-test-units", advertSettings.testUnits,
                 "Ask the advert server for its test units");
    cli.add_flag("--ad-child-directed", advertSettings.childDirected,
                 "Every advert request says the player is a child");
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
                   "Social identity for --login social; in the window, signs in as it without "
                   "the sign-in dialog (scripted runs)");
    bool bot = false;
    cli.add_flag("--bot", bot,
                 "Sign in as a guest and play online matches by itself, one line per match on "
                 "stdout (in the window, to watch it; with --headless, without)");
    BotOptions botOptions;
    cli.add_option("--matches", botOptions.matches, "Matches a --bot plays")
        ->check(CLI::PositiveNumber);
    cli.add_option("--match-limit", botOptions.matchLimitSeconds,
                   "Seconds after which a --bot leaves a match that is not over")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--join-listed-table", botOptions.joinListedTable,
                 "A --bot searches only while the lobby lists an open table of its seats (to meet "
                 "another bot there)");
    // The macro returns from main by itself on --help and on parse errors, with CLI11's own exit
    // code. Below it the variables hold the user's values and the single-option checks have
    // passed.
    CLI11_PARSE(cli, argc, argv);
    if (bot && offline) {
        std::fprintf(stderr, "marbolt: --bot plays online, it needs a server\n");
        return 2;
    }
    botOptions.seats = seats;
    // The parser lets just three words through, so the last case stands for "classic" and not for
    // an unknown mode. A new mode has to be added to the option's list, here, and in the local
    // match branch below.
    botOptions.mode = mode == "master"  ? MyGameMode::Master
                      : mode == "quick" ? MyGameMode::Quick
                                        : MyGameMode::Classic;
    // An empty result means the address could not be used. With --offline that is ignored, since
    // nothing connects to it.
    const std::string hostPort = serverHostPort(server);
    if (!offline && hostPort.empty()) {
        std::fprintf(stderr, "marbolt: --server wants http://host:port\n");
        return 2;
    }

    engine::sdl::WindowOptions options;
    // Both numbers must be read: "540x960" yields two, while "540" yields one and is refused. The
    // smallest size, 90x160, is a sixth of the default and has the same proportions. A bad value
    // also ends a headless run, because this check comes before that branch.
    if (std::sscanf(window.c_str(), "%dx%d", &options.width, &options.height) != 2 ||
        options.width < 90 || options.height < 160) {
        std::fprintf(stderr, "marbolt: --window wants WxH, at least 90x160\n");
        return 2;
    }
    options.screenshotPath = screenshot;
    options.screenshotAfter = after;
    // Hands the window a condition for the picture besides the time. The --after value, already
    // stored in the options, then serves as the time limit.
    if (onResults) {
        options.screenshotWhen = resultWindowShown;
    }
    options.traceStartup = traceStartup;
    options.traceFrames = traceFrames;
    options.pauseWhenUnfocused = !runUnfocused;
    options.processStart = kProcessStart;

    engine::AppConfig config;
    config.deviceName = "marbolt";
    config.profile = profile;
    // An explicit seed is used as given, zero included, so a run can be repeated. Otherwise the
    // wall clock's tick count is the seed, which differs from one start to the next.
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
            engine::registerPictureDownloads(app, makePictureDownloads());
            if (bot) {
                // The speed goes into the bot's options and not into app.timeScale, because it
                // applies inside matches; signing in and searching keep their normal pace. A plain
                // headless login does not use --time-scale.
                botOptions.matchTimeScale = timeScale;
                return runHeadlessBot(app, botOptions);
            }
            return runHeadlessLogin(app, headlessLogin);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "marbolt: %s\n", e.what());
            return 1;
        }
    }

    try {
        // The order of these declarations matters, as locals are destroyed in reverse. The art
        // gets a plain pointer to the downloads, and the window is built on both the app and the
        // art, so each must be created before its user and outlive it.
        const auto downloads = makePictureDownloads();
        const ArtAssets assets(downloads.get());
        engine::App app(config);
        engine::registerPictureDownloads(app, downloads);
        app.setService<services::Clipboard>(std::make_shared<WindowClipboard>());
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
        // Presenters are handed to the social client as plain pointers. They are declared outside
        // the branch so that they still exist while the window runs; inside it they would be gone
        // before the first sign-in.
        std::unique_ptr<net::SocialSignInDialog> signInDialog;
        std::unique_ptr<NamedIdentity> scriptedPerson;
        if (!offline) {
            OnlineClients clients = makeServerClients(hostPort, profile);
            signInDialog = std::make_unique<net::SocialSignInDialog>(app, signInLook());
            // A name on the command line replaces the dialog with a presenter that answers by
            // itself, so a scripted run does not stop at a window waiting for a person.
            if (!headlessLogin.socialName.empty()) {
                scriptedPerson = std::make_unique<NamedIdentity>(headlessLogin.socialName);
                clients.social->setPresenter(scriptedPerson.get());
            } else {
                clients.social->setPresenter(signInDialog.get());
            }
            registerOnlineServices(app, clients);
            std::shared_ptr<net::AdsClient> adverts = net::makeHttpAdsClient("http://" + hostPort);
            app.setService<net::AdsClient>(adverts);
            // The lambda holds its own share of the client, which keeps it alive as long as the
            // frame service is registered. Its service() call runs with the frames; with --offline
            // neither the client nor this call exists.
            app.addFrameService([adverts] { adverts->service(); });
        }
        scenes::registerAll(app);
        scenes::installAdverts(app, advertSettings);
        // Affects matches started from the menu. The match started at once by --autoplay takes its
        // setting from its own options below.
        app.singleton<scenes::MenuLocalMatches>().autoplayLocalSeat = autoplayMenuMatches;
        if (freeVideos) {
            app.setService<rewards::RewardedVideo>(std::make_shared<InstantVideo>());
        }
        std::unique_ptr<net::SocialSignInDialog> demoDialog;
        // Declared outside the branches because the frame service reaches the bot through a
        // reference to this pointer and does not check it for null. It has to be filled before the
        // service is added and stay in place until the window has closed.
        std::unique_ptr<BotClient> windowBot;
        // The first branch that applies wins: the bot, then the dialog demo, then a local match,
        // then --open, and last the normal start. The parser rules out --open together with
        // --autoplay or --skip-menu; for other combinations this order decides.
        if (bot) {
            botOptions.matchTimeScale = timeScale;
            startBotDevice(app);
            windowBot = std::make_unique<BotClient>(app, botOptions, printBotLine);
            app.addFrameService([&app, &windowBot] { windowBot->afterFrame(app.preciseTime()); });
        } else if (socialDialogDemo) {
            engine::App::Scope scope(app);
            demoDialog = showSocialDialogDemo(app);
        } else if (autoplay || skipMenu) {
            scenes::LocalMatchOptions match;
            match.seats = seats;
            match.mode = mode == "master"  ? MyGameMode::Master
                         : mode == "quick" ? MyGameMode::Quick
                                           : MyGameMode::Classic;
            // Either flag leads here, but --autoplay alone decides who plays the seat. With both
            // given, the seat plays itself.
            match.autoplayLocalSeat = autoplay;
            scenes::startLocalMatch(app, match);
        } else if (std::find(std::begin(scenes::kRewardWindows), std::end(scenes::kRewardWindows),
                             openScreen) != std::end(scenes::kRewardWindows) ||
                   std::find(std::begin(scenes::kMenuWindows), std::end(scenes::kMenuWindows),
                             openScreen) != std::end(scenes::kMenuWindows)) {
            scenes::openMenuWindow(app, openScreen);
        } else if (openScreen.starts_with("ad-")) {
            scenes::openAdPreview(app, openScreen);
        } else if (openScreen == scenes::kShopWindow) {
            scenes::openShopPreview(app);
        } else if (openScreen.starts_with("matchmaking")) {
            scenes::openMatchmakingScreen(app, openScreen);
        } else if (!openScreen.empty()) {
            // Takes the names that no branch above claimed. The parser has already refused unknown
            // ones, so what is left should be a login screen; a new advert or matchmaking name
            // needs the prefix tested above, or it ends up here.
            scenes::openLoginScreen(app, openScreen);
        } else {
            app.scenes().LoadScene(0);
        }
        for (std::size_t i = 0; i < taps.size(); ++i) {
            // Scripted presses, for screenshots of what buttons start.
            const std::string tap = taps[i];
            // Taps without a time of their own get 1 s, 2 s, 3 s and so on by index. For three
            // taps and a single --tap-after 5, the first is pressed at 5 s, the second at 2 s and
            // the third at 3 s: the times set the order, not the list.
            const double tapAfter =
                i < tapAfters.size() ? tapAfters[i] : 1.0 + static_cast<double>(i);
            // The flag lives on the heap because the service's lambda cannot change its own
            // captured values, and copies of the lambda must share it. It is set before the button
            // is looked up, so a tap that finds nothing is not tried again in the next frame.
            auto done = std::make_shared<bool>(false);
            app.addFrameService([&app, tap, tapAfter, done] {
                if (*done || app.preciseTime() < tapAfter) {
                    return;
                }
                *done = true;
                // A path ("Canvas/Window/Close") names one object where names repeat.
                engine::GameObject* target = tap.find('/') != std::string::npos
                                                 ? app.sceneRoot().findChild(tap)
                                                 : app.findIncludingInactive(tap);
                // A missing object, one without a button and a button that refuses the click all
                // end in the same message. The run goes on and its exit code does not change.
                auto* button = target != nullptr ? target->getComponent<engine::Button>() : nullptr;
                if (button == nullptr || !button->click()) {
                    std::fprintf(stderr, "marbolt: --tap found no pressable %s\n", tap.c_str());
                }
            });
        }
        // Stays empty without --script. The frame service uses it by reference and its outcome is
        // read after the window closes, so it must not move into the block below.
        std::optional<UiScript> script;
        if (!scriptFile.empty()) {
            std::string error;
            script = UiScript::load(scriptFile, error);
            if (!script) {
                std::fprintf(stderr, "marbolt: --script %s\n", error.c_str());
                return 2;
            }
            UiScriptWindow scripted{
                [&gameWindow](const std::string& file) { gameWindow.requestScreenshot(file); },
                [&gameWindow] { gameWindow.requestQuit(); },
                {}};
            // A rewarded video loads in the background; a player waits a moment for it.
            scripted.conditions["video-ready"] = [&app] {
                return rewards::RewardedVideo::of(app).IsRewardedReady();
            };
            // The script's window functions are copied into the service here. A condition added to
            // them after this line would not reach the running script.
            app.addFrameService([&app, &script, scripted] { script->frame(app, scripted); });
        }
        // Runs the game and returns once the window is closed, so the script's outcome is settled
        // below. Without a script the window's code is the program's.
        const int code = gameWindow.run();
        if (!script) {
            return code;
        }
        // A script passes when it reached its end without a failed step. Closing the window
        // halfway therefore gives 1 even if no step had failed; after a pass the window's own code
        // is returned.
        if (script->failed() || !script->finished()) {
            std::fprintf(stderr, "marbolt: %s\n",
                         script->failed() ? script->failure().c_str()
                                          : "the window closed before the script ended");
            return 1;
        }
        return code;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marbolt: %s\n", e.what());
        return 1;
    }
}
