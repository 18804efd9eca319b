/*
 * Builds an app in memory with its menu open on the shop, so that a test can start from a chosen
 * balance and chosen pack lists. The constructor installs the scripted video and the profile
 * first, then opens the menu and lets the clock run for a moment. After that a test mixes taps
 * with run(), which moves the virtual time. Paths given to object() and shown() start below
 * Canvas, while shopObject(), tap(), text() and component() start below Canvas/Shop.
 */
#pragma once
// A headless device on the menu with the shop, on the virtual clock, with its settings in
// memory, a profile the test sets and a rewarded video the test plays.

#include "core/game_manager.h"
#include "platform/engine/app.h"
#include "platform/engine/headless/virtual_clock.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "rewards/rewarded_video.h"
#include "scenes/scenes.h"
#include "tests/support/memory_config.h"
#include "tests/support/scripted_video.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

/// One device whose menu is open on the shop.
class ShopDevice {
public:
    explicit ShopDevice(int coins = 0, std::string chats = "", std::string emoji = "")
        : app(memoryConfig("shop")), scope(app), clock({&app}, 1.f / 30.f) {
        app.console().printLevel = engine::LogLevel::Error;
        video = std::make_shared<ScriptedVideo>();
        app.setService<rewards::RewardedVideo>(video);
        // Set before the menu opens, so the shop is built from this profile. A later change to the
        // data shows up when the page concerned is shown again.
        gm().myPlayerData = MyPlayerData(MyPlayerData::Map{
            {std::string(MyPlayerData::CoinsKey), std::to_string(coins)},
            {std::string(MyPlayerData::ChatsKey), std::move(chats)},
            {std::string(MyPlayerData::EmojiKey), std::move(emoji)},
            {std::string(MyPlayerData::DiceIndexKey), "0"},
            {std::string(MyPlayerData::PuckIndexKey), "0"},
            {std::string(MyPlayerData::SubscriptionStatusKey), "0"},
        });
        scenes::registerAll(app);
        scenes::openMenuWindow(app, scenes::kShopWindow);
        run(0.2f);
    }

    GameManager& gm() { return GameManager::Instance(); }
    int coins() { return gm().myPlayerData.GetCoins(); }
    // A missing key gives "(none)", which keeps it apart from a key that holds an empty list.
    std::string profile(std::string_view key) {
        return gm().myPlayerData.value(key).value_or("(none)");
    }
    void run(float seconds) { clock.advance(seconds); }

    engine::GameObject* object(const std::string& path) {
        return app.sceneRoot().findChild("Canvas/" + path);
    }
    engine::GameObject* shopObject(const std::string& path) { return object("Shop/" + path); }
    // Also needs every parent to be active, unlike activeSelf(), so an object on a hidden page
    // counts as not shown.
    bool shown(const std::string& path) {
        engine::GameObject* o = object(path);
        return o != nullptr && o->activeInHierarchy();
    }
    /// Presses the button of the shop object at `path`, as a finger would.
    bool tap(const std::string& path) {
        // False covers three cases: no object at the path, no button on it, or a button that
        // refuses the click.
        engine::GameObject* o = shopObject(path);
        auto* button = o != nullptr ? o->getComponent<engine::Button>() : nullptr;
        return button != nullptr && button->click();
    }
    std::string text(const std::string& path) {
        return shopObject(path)->getComponent<engine::Text>()->text;
    }
    template <class T> T* component(const std::string& path) {
        engine::GameObject* o = shopObject(path);
        return o != nullptr ? o->getComponent<T>() : nullptr;
    }

    std::shared_ptr<ScriptedVideo> video;
    // The scope and the clock are built from the app, so they must stay declared after it.
    engine::App app;
    engine::App::Scope scope;
    engine::VirtualClock clock;
};
