/*
 * Drives the menu the way a player would: the constructor builds an app and seeds the profile,
 * openMenu loads the scene, and paths below the Canvas then lead to objects to tap or read. Call
 * openMenu before the path helpers, and run after an action whose effect needs frames.
 * RecordingAdverts stands apart and keeps a log of advert calls in the order they came in.
 */
#pragma once
// One headless device on the real menu scene, signed in as a made-up guest whose profile lives
// in GameManager only (no backend: profile writes stay in the local copy).

#include "core/game_manager.h"
#include "menu/init_menu_script.h"
#include "menu/menu_hooks.h"
#include "menu/prefs_keys.h"
#include "platform/engine/app.h"
#include "platform/engine/headless/headless_device.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/text.h"
#include "platform/engine/ui/toggle.h"
#include "scenes/scenes.h"
#include "tests/support/memory_config.h"

#include <memory>
#include <string>
#include <vector>

/// Records what the menu asks of the adverts.
class RecordingAdverts : public MainMenuAdverts {
public:
    std::vector<std::string> calls;
    void hideBanner() override { calls.emplace_back("hideBanner"); }
    void showBanner() override { calls.emplace_back("showBanner"); }
    void loadMenuAdverts() override { calls.emplace_back("load"); }
    void showMenuInterstitial() override { calls.emplace_back("interstitial"); }
    void showBannerAfterAppOpen() override { calls.emplace_back("bannerAfterAppOpen"); }
    void showAppOpenAd() override { calls.emplace_back("appOpen"); }
    // Matches the whole label, and labels are not always the method's name: count("load") counts
    // loadMenuAdverts calls, while an unknown label gives 0.
    int count(const std::string& call) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

class MenuDevice {
public:
    // The scope is in place before this body runs, so the GameManager fetched below is fetched
    // with this app current.
    explicit MenuDevice(int coins = 5000) : app(memoryConfig("menu")), scope_(app) {
        scenes::registerAll(app);
        GameManager& gm = GameManager::Instance();
        gm.myPlayerData = MyPlayerData(MyPlayerData::Map{
            {std::string(MyPlayerData::CoinsKey), std::to_string(coins)},
            {std::string(MyPlayerData::AvatarIndexKey), "0"},
            {std::string(MyPlayerData::PlayerName), "Guest 1"},
            {std::string(MyPlayerData::PuckIndexKey), "0"},
            {std::string(MyPlayerData::DiceIndexKey), "0"},
        });
        // The name is held here as well as in the profile map, so change both together.
        gm.nameMy = "Guest 1";
    }

    /// Loads the menu scene and runs its first frames.
    void openMenu() {
        app.scenes().LoadScene(scenes::kMenuScene);
        run(0.1f);
    }
    /// Runs frames of 1/50 s for `seconds`.
    void run(float seconds) {
        // Frames are whole, so 0.03 s runs two and 0 s runs none. Rounding in the float sum can
        // add one frame, so don't count on an exact number.
        for (float t = 0; t < seconds; t += 0.02f) {
            app.step(0.02f);
        }
    }
    engine::GameObject* object(const std::string& path) {
        return app.sceneRoot().findChild("Canvas/" + path);
    }
    bool shown(const std::string& path) {
        engine::GameObject* o = object(path);
        return o != nullptr && o->activeInHierarchy();
    }
    // False covers a missing object, an object without a Button and a click the button turned
    // down.
    bool tap(const std::string& path) {
        engine::GameObject* o = object(path);
        auto* button = o != nullptr ? o->getComponent<engine::Button>() : nullptr;
        return button != nullptr && button->click();
    }
    std::string text(const std::string& path) {
        return object(path)->getComponent<engine::Text>()->text;
    }
    engine::Toggle& toggle(const std::string& path) {
        return *object(path)->getComponent<engine::Toggle>();
    }
    // A key that was never stored reads as its own absent value, so this can't tell the two apart.
    int stored(const prefs::IntKey& key) { return prefs::read(app.settings(), key); }
    GameManager& gm() { return GameManager::Instance(); }
    InitMenuScript& menu() { return *InitMenuScript::instance(); }
    MenuHooks& hooks() { return app.singleton<MenuHooks>(); }
    engine::HeadlessDevice& device() { return *app.headlessDevice(); }

    engine::App app;

private:
    // Declared after app on purpose: it is built from app and must be destroyed before it.
    engine::App::Scope scope_;
};
