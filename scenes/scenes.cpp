#include "scenes/scenes.h"

#include "art/sprite_keys.h"
#include "core/game_manager.h"
#include "menu/my_prefs_data.h"
#include "menu/prefs_keys.h"
#include "online/bot_moves.h"
#include "platform/engine/app.h"
#include "scenes/game_scene.h"
#include "scenes/login_scene.h"
#include "scenes/matchmaking_scene.h"
#include "scenes/reward_windows.h"
#include "scenes/scene_kit.h"

#include <algorithm>

namespace scenes {

namespace {

// Short: the login scene shows the same splash while it signs in.
constexpr float kSplashSeconds = 0.5f;

/// A reward window to open as soon as the menu is built (the preview flag).
struct PendingMenuWindow {
    std::string name;
};

/// How the next match scene is built; set by startLocalMatch.
struct NextMatch {
    GameSceneOptions options;
};

/// Shows the logo for `delay` seconds, then loads the login scene.
class SplashLoader : public engine::Component {
public:
    float delay = kSplashSeconds;

    void Start() override {
        Invoke("LoadNext", delay, [this] { app().scenes().LoadScene(kLoginSceneIndex); });
    }
};

void buildSplash(engine::App& app) {
    GameObject* canvas = kit::filler(app, nullptr, "Canvas");
    kit::picture(app, canvas, "Background", {{360, 640}, {720, 1280}, {0, 0}},
                 art::uiKey("splash"));
    // The logo carries the game's name; the login scene's splash shows it at the same place.
    kit::picture(app, canvas, "Logo", {{360, 720}, {420, 420}, {0, 0}}, art::iconKey("logo"));
    canvas->addComponent<SplashLoader>();
    // The connection-lost dialog lives for the whole run.
    buildConnectionLost(app);
}

/// The minimal menu: seats, mode and a button that starts a practice match.
class LocalMenu : public engine::Component {
public:
    int seats = 4;
    MyGameMode mode = MyGameMode::Classic;
    std::vector<std::pair<engine::Image*, int>> seatButtons;
    std::vector<std::pair<engine::Image*, MyGameMode>> modeButtons;

    void Start() override { refresh(); }
    void refresh() {
        for (auto& [image, value] : seatButtons) {
            image->sprite = {art::uiKey(value == seats ? "button_green" : "button_grey")};
        }
        for (auto& [image, value] : modeButtons) {
            image->sprite = {art::uiKey(value == mode ? "button_blue" : "button_grey")};
        }
    }
};

/// Coins in groups of three digits separated by a space: "1 250 000".
std::string coinText(int coins) {
    std::string digits = std::to_string(coins < 0 ? -static_cast<long long>(coins) : coins);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), " ");
    }
    return coins < 0 ? "-" + digits : digits;
}

void buildMenu(engine::App& app) {
    GameObject* canvas = kit::filler(app, nullptr, "Canvas");
    kit::picture(app, canvas, "Background", {{360, 640}, {720, 1280}, {0, 0}},
                 art::uiKey("menu_background"));
    kit::node(app, canvas, "Prefs", {})->addComponent<MyPrefsData>();
    kit::picture(app, canvas, "Logo", {{360, 1010}, {320, 320}, {0, 0}}, art::iconKey("logo"));
    auto* menu = canvas->addComponent<LocalMenu>();

    kit::label(app, canvas, "SeatsLabel", {{360, 760}, {600, 50}, {0, 0}}, "PLAYERS", 32,
               kit::kWhite, true);
    for (int seats : {2, 4}) {
        engine::Button* b = kit::button(app, canvas, "Seats" + std::to_string(seats),
                                        {{seats == 2 ? 215.f : 505.f, 680}, {260, 84}, {0, 0}},
                                        art::uiKey("button_grey"),
                                        std::to_string(seats) + " PLAYERS", [menu, seats] {
                                            menu->seats = seats;
                                            menu->refresh();
                                        });
        menu->seatButtons.emplace_back(b->gameObject()->getComponent<engine::Image>(), seats);
    }
    kit::label(app, canvas, "ModeLabel", {{360, 570}, {600, 50}, {0, 0}}, "MODE", 32, kit::kWhite,
               true);
    const std::pair<const char*, MyGameMode> modes[] = {{"CLASSIC", MyGameMode::Classic},
                                                        {"MASTER", MyGameMode::Master},
                                                        {"QUICK", MyGameMode::Quick}};
    float x = 140;
    for (const auto& [caption, mode] : modes) {
        engine::Button* b = kit::button(app, canvas, caption, {{x, 490}, {200, 84}, {0, 0}},
                                        art::uiKey("button_grey"), caption, [menu, mode = mode] {
                                            menu->mode = mode;
                                            menu->refresh();
                                        });
        menu->modeButtons.emplace_back(b->gameObject()->getComponent<engine::Image>(), mode);
        x += 220;
    }
    engine::App* device = &app;
    engine::Button* play =
        kit::button(app, canvas, "Play", {{360, 300}, {360, 110}, {0, 0}},
                    art::uiKey("button_green"), "PLAY", [device, menu] {
                        startLocalMatch(*device, {menu->seats, menu->mode, false});
                    });
    engine::Text* hint = kit::label(app, canvas, "Hint", {{360, 170}, {640, 60}, {0, 0}},
                                    "Practice against the computer", 26, {1, 1, 1, 0.8f});

    // Who is signed in, until the full menu shows it with its own panels.
    const GameManager& gm = GameManager::Instance();
    if (gm.myPlayerData.hasData()) {
        kit::label(app, canvas, "Player", {{360, 1220}, {680, 50}, {0, 0}},
                   gm.nameMy + "   " + coinText(gm.myPlayerData.GetCoins()) + " coins", 30,
                   kit::kWhite, true);
    }

    const RewardWindows rewards = buildRewardWindows(app, canvas);
    const std::pair<const char*, const char*> entries[] = {
        {"WHEEL", "wheel"}, {"FREE", "free-rewards"}, {"CARDS", "cards"}, {"DAILY", "daily"}};
    float entryX = 105;
    for (const auto& [caption, window] : entries) {
        kit::button(app, canvas, std::string("Open") + caption, {{entryX, 75}, {160, 76}, {0, 0}},
                    art::uiKey("button_blue"), caption,
                    [rewards, window = std::string(window)] { rewards.open(window); });
        entryX += 170;
    }
    // The reward windows draw over the entry buttons.
    canvas->findChild("RewardWindows")->SetAsLastSibling();
    canvas->findChild("VideoNotAvaiblePanel")->SetAsLastSibling();
    canvas->findChild("RewardScreen")->SetAsLastSibling();
    // Signed in: online tables beside the practice match, their screens over everything.
    if (buildOnlinePlay(app, canvas, play->gameObject(), [menu] {
            return MenuChoice{menu->seats, menu->mode};
        })) {
        play->gameObject()->rect.position = {505, 300};
        play->gameObject()->rect.size = {260, 110};
        auto* caption = play->gameObject()->findChild("Caption")->getComponent<engine::Text>();
        caption->text = "PRACTICE";
        caption->fontSize = 32;
        hint->gameObject()->SetActive(false);
    }
    std::string& pending = app.singleton<PendingMenuWindow>().name;
    if (!pending.empty()) {
        rewards.open(pending);
        pending.clear();
    }
}

} // namespace

void registerAll(engine::App& app) {
    app.scenes().registerScene(kSplashScene, 0, buildSplash);
    app.scenes().registerScene(kLoginScene, kLoginSceneIndex, buildLoginScene);
    app.scenes().registerScene(kMenuScene, 2, buildMenu);
    app.scenes().registerScene(
        kGameScene, 3, [](engine::App& a) { buildGameScene(a, a.singleton<NextMatch>().options); });
}

void openMenuWindow(engine::App& app, const std::string& name) {
    app.singleton<PendingMenuWindow>().name = name;
    app.scenes().LoadScene(kMenuScene);
}

void startLocalMatch(engine::App& app, const LocalMatchOptions& options) {
    engine::App::Scope scope(app);
    GameManager& gm = GameManager::Instance();
    gm.resetAllData();
    const int seats = std::clamp(options.seats, 2, GameManager::kOpponentSlots + 1);
    gm.offlineMode = true;
    gm.roomOwner = true;
    gm.mode = options.mode;
    gm.requiredPlayers = seats;
    // Three seats play on a four-seat table, as a four-seat room does after a leave.
    gm.type = seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
    if (options.stake > 0) {
        gm.stakedLocalMatch = true;
        gm.payoutCoins = options.stake;
    }
    if (gm.nameMy.empty()) {
        gm.nameMy = "You";
    }
    if (gm.avatarMy.empty()) {
        gm.avatarMy = {art::avatarKey(art::kAvatarCount - 1)};
    }
    if (!gm.myPlayerData.hasData()) {
        // Without an account the practice seat wears the skins chosen on this device.
        const engine::Settings& settings = app.settings();
        gm.myPlayerData = MyPlayerData(MyPlayerData::Map{
            {std::string(MyPlayerData::PuckIndexKey),
             std::to_string(prefs::read(settings, prefs::kPuckIndex))},
            {std::string(MyPlayerData::DiceIndexKey),
             std::to_string(prefs::read(settings, prefs::kDiceIndex))},
            {std::string(MyPlayerData::SubscriptionStatusKey), "0"},
        });
    }
    engine::Random& random = app.random();
    // Computer opponents fill the slots as they do online; the last built-in avatar is never drawn.
    for (int i = 0; i < seats - 1; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        gm.opponentsIDs[slot] = "_BOT" + std::to_string(i);
        gm.opponentsNames[slot] = "Guest" + std::to_string(random.range(100000, 999999));
        gm.opponentsAvatars[slot] = {art::avatarKey(random.range(0, art::kAvatarCount - 1))};
    }
    extractBotMoves(generateBotMoves(random, gm.playerTime));
    gm.firstPlayerInGame = random.range(0, seats);
    app.singleton<NextMatch>().options.autoplayLocalSeat = options.autoplayLocalSeat;
    gm.gameSceneStarted = true;
    app.scenes().LoadScene(gm.GameScene);
}

} // namespace scenes
