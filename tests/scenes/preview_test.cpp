// The --open previews without a server: every one shows the same made-up player on the menu.

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/headless/virtual_clock.h"
#include "platform/engine/ui/text.h"
#include "scenes/ad_overlays.h"
#include "scenes/scenes.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One preview: its name for the failure messages, and the call that opens it. A function is stored
// because the menu and the adverts open through different calls.
struct Case {
    const char* screen;
    std::function<void(engine::App&)> open;
};

// The text a player would see under this name. A missing object, one without a text and one under
// a hidden parent all give "(not shown)", so a comparison fails with a readable value instead of a
// null access.
std::string shownText(engine::App& app, const char* name) {
    engine::GameObject* o = app.findIncludingInactive(name);
    auto* text = o != nullptr ? o->getComponent<engine::Text>() : nullptr;
    return text != nullptr && o->activeInHierarchy() ? text->text : "(not shown)";
}

TEST(OfflinePreview, EveryPreviewShowsTheMadeUpPlayerOnTheMenu) {
    const Case cases[] = {
        {"menu", [](engine::App& app) { scenes::openMenuWindow(app, "menu"); }},
        {"ad-banner", [](engine::App& app) { scenes::openAdPreview(app, "ad-banner"); }},
        {"ad-interstitial",
         [](engine::App& app) { scenes::openAdPreview(app, "ad-interstitial"); }},
        {"ad-rewarded", [](engine::App& app) { scenes::openAdPreview(app, "ad-rewarded"); }},
        {"ad-app-open", [](engine::App& app) { scenes::openAdPreview(app, "ad-app-open"); }},
    };
    for (const Case& c : cases) {
        // A fresh app for each preview, so nothing left open by the one before can make the next
        // pass.
        engine::App app(memoryConfig("preview"));
        engine::App::Scope scope(app);
        app.console().printLevel = engine::LogLevel::Error;
        scenes::registerAll(app);
        scenes::installAdverts(app);
        engine::VirtualClock clock({&app}, 1.f / 30.f);
        c.open(app);
        clock.advance(2);
        EXPECT_EQ(shownText(app, "PlayerName"), "Guest 4821") << c.screen;
        EXPECT_EQ(shownText(app, "Coins"), "12 500") << c.screen;
        engine::GameObject* daily = app.findIncludingInactive("DailyRewardsWindow");
        // Tells a missing calendar from a hidden one; only the hidden one is right here.
        ASSERT_NE(daily, nullptr) << c.screen;
        EXPECT_FALSE(daily->activeInHierarchy()) << c.screen << ": the calendar covers the menu";
    }
}

} // namespace
