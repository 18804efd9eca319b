// Every window of the menu, the shop and the match screen, opened on the real scenes: its texts
// (measured with the window's font) stay inside the window's body, its title inside the header
// band, no text runs into another, and its buttons keep clear of the frame's border.

#include "screen_geometry.h"
#include "window_checks.h"

#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/headless/virtual_clock.h"
#include "platform/engine/ui/button.h"
#include "scenes/ad_overlays.h"
#include "scenes/login_scene.h"
#include "scenes/matchmaking_scene.h"
#include "scenes/menu_scene.h"
#include "scenes/reward_windows.h"
#include "scenes/scenes.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::GameObject;

/// A headless device on the real scenes, stepped on a virtual clock.
struct Screen {
    Screen() : app(memoryConfig("layout")), scope(app), clock({&app}, 1.f / 30.f) {
        scenes::registerAll(app);
        app.console().printLevel = engine::LogLevel::Error;
    }
    /// Lets the opening animations run out.
    void settle() { clock.advance(1.5f); }
    bool tap(const std::string& path) {
        GameObject* o = app.sceneRoot().findChild(path);
        auto* button = o != nullptr ? o->getComponent<engine::Button>() : nullptr;
        return button != nullptr && button->click();
    }

    engine::App app;
    engine::App::Scope scope;
    engine::VirtualClock clock;
};

TEST(WindowLayout, MenuAndRewardWindowsKeepTheirTextsInsideAndApart) {
    layout::TextRuler ruler;
    ASSERT_TRUE(ruler.ready());
    std::vector<std::string> names(std::begin(scenes::kMenuWindows),
                                   std::end(scenes::kMenuWindows));
    names.insert(names.end(), std::begin(scenes::kRewardWindows), std::end(scenes::kRewardWindows));
    for (const std::string& name : names) {
        if (name == "menu") {
            continue; // the menu alone has no window
        }
        Screen screen;
        scenes::openMenuWindow(screen.app, name);
        screen.settle();
        layout::expectTidyWindows(screen.app, ruler, name);
    }
}

TEST(WindowLayout, EveryShopTabKeepsItsTextsInsideAndApart) {
    layout::TextRuler ruler;
    ASSERT_TRUE(ruler.ready());
    for (const char* tab : {"SKINS", "PHRASES", "EMOJI", "OWNED"}) {
        Screen screen;
        scenes::openShopPreview(screen.app);
        screen.settle();
        ASSERT_TRUE(screen.tap(std::string("Canvas/Shop/ShopTab") + tab)) << tab;
        screen.settle();
        layout::expectTidyWindows(screen.app, ruler, std::string("shop ") + tab);
    }
}

TEST(WindowLayout, TheSkinUnlockPopUpsKeepTheirTextsInsideAndApart) {
    layout::TextRuler ruler;
    ASSERT_TRUE(ruler.ready());
    for (const char* kind : {"Dice", "Pawn"}) {
        Screen screen;
        scenes::openShopPreview(screen.app);
        screen.settle();
        const std::string tile = std::string("Canvas/Shop/Pages/SkinsPage/") + kind + "Skins/Shop" +
                                 kind + "1/Shop" + kind + "1Lock";
        ASSERT_TRUE(screen.tap(tile)) << tile;
        screen.settle();
        layout::expectTidyWindows(screen.app, ruler, std::string(kind) + " unlock");
    }
}

TEST(WindowLayout, LoginAndMatchmakingDialogsKeepTheirTextsInsideAndApart) {
    layout::TextRuler ruler;
    ASSERT_TRUE(ruler.ready());
    for (std::string_view name : scenes::kLoginScreens) {
        if (name == "login" || name == "loading") {
            continue; // the start screen and the loading screen have no dialog
        }
        Screen screen;
        scenes::openLoginScreen(screen.app, name);
        screen.settle();
        layout::expectTidyWindows(screen.app, ruler, std::string(name));
    }
    for (const char* name : {"matchmaking-code", "matchmaking-failed"}) {
        Screen screen;
        scenes::openMatchmakingScreen(screen.app, name);
        screen.settle();
        layout::expectTidyWindows(screen.app, ruler, name);
    }
}

// The small dialogs hold a message and a row of buttons: no band of their body stands empty.
TEST(WindowLayout, TheSmallDialogsShowNoEmptyBand) {
    layout::TextRuler ruler;
    ASSERT_TRUE(ruler.ready());
    enum class Scene { Menu, Login, Matchmaking };
    struct Case {
        const char* screen;
        Scene scene;
    };
    for (const Case c :
         {Case{"sign-out", Scene::Menu}, Case{"no-coins", Scene::Menu}, Case{"rate", Scene::Menu},
          Case{"lost", Scene::Login}, Case{"matchmaking-failed", Scene::Matchmaking}}) {
        Screen screen;
        switch (c.scene) {
        case Scene::Menu:
            scenes::openMenuWindow(screen.app, c.screen);
            break;
        case Scene::Login:
            scenes::openLoginScreen(screen.app, c.screen);
            break;
        case Scene::Matchmaking:
            scenes::openMatchmakingScreen(screen.app, c.screen);
            break;
        }
        screen.settle();
        layout::expectEvenBands(screen.app, ruler, c.screen, 1.8f);
    }
}

// Every other window of the menu (announcements, pop-ups, panels, the adverts' app-open card
// that outlives the scene): each shown alone.
TEST(WindowLayout, EveryWindowOfTheMenuSceneKeepsItsTextsInsideAndApart) {
    layout::TextRuler ruler;
    ASSERT_TRUE(ruler.ready());
    Screen screen;
    scenes::installAdverts(screen.app);
    scenes::openMenuWindow(screen.app, "menu");
    screen.settle();
    std::vector<GameObject*> windows = layout::windowsUnder(screen.app.sceneRoot());
    const std::vector<GameObject*> kept = layout::windowsUnder(screen.app.persistentRoot());
    windows.insert(windows.end(), kept.begin(), kept.end());
    ASSERT_GT(windows.size(), 10u);
    for (GameObject* window : windows) {
        const layout::ShownWithAncestors shown(*window);
        screen.settle();
        layout::expectTidyWindows(screen.app, ruler, window->name);
    }
}

} // namespace
