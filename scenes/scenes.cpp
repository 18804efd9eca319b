#include "scenes/scenes.h"

#include "art/sprite_keys.h"
#include "core/game_manager.h"
#include "menu/my_prefs_data.h"
#include "menu/prefs_keys.h"
#include "online/bot_moves.h"
#include "platform/engine/app.h"
#include "scenes/analytics_initializer.h"
#include "scenes/game_scene.h"
#include "scenes/login_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/reward_windows.h"
#include "scenes/scene_kit.h"
#include "scenes/share_dialog.h"

#include <algorithm>

namespace scenes {

namespace {

// Short: the login scene shows the same splash while it signs in.
constexpr float kSplashSeconds = 0.5f;

/// A window to open as soon as the menu is built (the preview flag).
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

void buildMenu(engine::App& app) {
    std::string& pending = app.singleton<PendingMenuWindow>().name;
    const std::string window = pending;
    pending.clear();
    buildMenuScene(app, window);
}

} // namespace

void registerAll(engine::App& app) {
    app.scenes().registerScene(kSplashScene, 0, buildSplash);
    app.scenes().registerScene(kLoginScene, kLoginSceneIndex, buildLoginScene);
    app.scenes().registerScene(kMenuScene, 2, buildMenu);
    app.scenes().registerScene(
        kGameScene, 3, [](engine::App& a) { buildGameScene(a, a.singleton<NextMatch>().options); });
    installShareSheet(app);
    // Started with the persistent objects, so that it runs before any screen logs an event.
    installAnalyticsInitializer(app);
}

void openMenuWindow(engine::App& app, const std::string& name) {
    engine::App::Scope scope(app);
    GameManager& gm = GameManager::Instance();
    if (!gm.myPlayerData.hasData()) {
        gm.myPlayerData = MyPlayerData(MyPlayerData::Map{
            {std::string(MyPlayerData::CoinsKey), "12500"},
            {std::string(MyPlayerData::AvatarIndexKey), "3"},
            {std::string(MyPlayerData::PlayerName), "Guest 4821"},
        });
        gm.nameMy = "Guest 4821";
        gm.avatarMy = {art::avatarKey(3)};
    }
    app.singleton<PendingMenuWindow>().name = name;
    app.scenes().LoadScene(kMenuScene);
}

void openShopPreview(engine::App& app) {
    engine::App::Scope scope(app);
    GameManager& gm = GameManager::Instance();
    if (!gm.myPlayerData.hasData()) {
        // A made-up account, so that every page has something to show and to buy.
        const engine::Settings& settings = app.settings();
        gm.myPlayerData = MyPlayerData(MyPlayerData::Map{
            {std::string(MyPlayerData::CoinsKey), "26500"},
            {std::string(MyPlayerData::ChatsKey), ";'1'"},
            {std::string(MyPlayerData::EmojiKey), ";'0'"},
            {std::string(MyPlayerData::PuckIndexKey),
             std::to_string(prefs::read(settings, prefs::kPuckIndex))},
            {std::string(MyPlayerData::DiceIndexKey),
             std::to_string(prefs::read(settings, prefs::kDiceIndex))},
            {std::string(MyPlayerData::SubscriptionStatusKey), "0"},
        });
    }
    openMenuWindow(app, kShopWindow);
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
