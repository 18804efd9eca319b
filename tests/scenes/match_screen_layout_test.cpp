// The match screen on the real game scene: seat names of every length stay on their panel's
// face and on the screen, and the result window keeps its rows under the header band.

#include "screen_geometry.h"

#include "art/art.h"
#include "core/game_manager.h"
#include "match/game_finish_window_controller.h"
#include "match/game_gui_controller.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/headless/virtual_clock.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "scenes/scenes.h"
#include "tests/support/memory_config.h"
#include "window_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::sdl::DrawItem;
using layout::Box;

// Short, usual, and the longest names players pick: with and without a space to wrap at.
const char* const kNames[] = {"Al", "You", "Guest088361", "Mariana Lopez Garcia",
                              "Guest088361088361088"};

// A running local match with the given number of seats, ready to be looked at. Each test builds
// its own, so names or windows changed in one cannot reach another.
struct MatchScreen {
    explicit MatchScreen(int seats)
        : app(memoryConfig("layout", 5)), scope(app), clock({&app}, 1.f / 30.f) {
        scenes::registerAll(app);
        // Only errors are printed, which keeps the log of a whole played match out of the test
        // output.
        app.console().printLevel = engine::LogLevel::Error;
        clock.fastForward = true;
        scenes::startLocalMatch(app, {seats, MyGameMode::Quick, true});
        // The tests look up scene objects by path right after construction, so the scene has to be
        // up by the end of these two frames.
        clock.step();
        clock.step();
    }
    // Finds the draw item of an image or a text by its address, which is why it takes an untyped
    // pointer. The draw list is built anew on each call, so a text changed just before is seen
    // without another frame. The item is copied out because the list lives only as long as the
    // loop. No result means that the component is not drawn at the moment.
    std::optional<DrawItem> drawn(const void* component) {
        for (const DrawItem& item : engine::sdl::buildDrawList(app)) {
            if (item.image == component || item.text == component) {
                return item;
            }
        }
        return std::nullopt;
    }

    // Declared first because the scope and the clock are built from it; it is also destroyed last,
    // after both.
    engine::App app;
    engine::App::Scope scope;
    engine::VirtualClock clock;
};

// The part of a panel picture inside its border, in canvas units. The art measures pixels
// downwards from the picture's top while the canvas counts upwards, so both vertical edges are
// subtracted from the top: with the top at 500, a face from 4 to 60 becomes 440 to 496.
Box faceOf(const DrawItem& panel) {
    const Box box = layout::itemBox(panel);
    const art::PixelBox face = art::panelFace(box.width(), box.height());
    return {box.left + static_cast<float>(face.left), box.top - static_cast<float>(face.bottom),
            box.left + static_cast<float>(face.right), box.top - static_cast<float>(face.top)};
}

TEST(MatchScreenLayout, EverySeatNameStaysOnItsPanelAndOnTheScreen) {
    layout::TextRuler ruler;
    // Without the font library every measured extent would be an empty box, and the comparisons
    // below would say nothing about the names.
    ASSERT_TRUE(ruler.ready());
    MatchScreen screen(4);
    const Box canvas{0, 0, 720, 1280};
    for (int q = 0; q < 4; ++q) {
        const std::string main = "Canvas/Player" + std::to_string(q) + "/Main/";
        GameObject* nameObject = screen.app.sceneRoot().findChild(main + "Name");
        GameObject* background = screen.app.sceneRoot().findChild(main + "Background");
        GameObject* puck = screen.app.sceneRoot().findChild(main + "Puck");
        ASSERT_TRUE(nameObject != nullptr && background != nullptr && puck != nullptr) << q;
        auto* name = nameObject->getComponent<engine::Text>();
        const std::optional<DrawItem> panel =
            screen.drawn(background->getComponent<engine::Image>());
        const std::optional<DrawItem> mark = screen.drawn(puck->getComponent<engine::Image>());
        ASSERT_TRUE(panel && mark) << q;
        const Box face = faceOf(*panel);
        for (const char* candidate : kNames) {
            // No frame runs between this and the measurement, so the game has no chance to write
            // the seat's own name back.
            name->text = candidate;
            const std::optional<DrawItem> label = screen.drawn(name);
            ASSERT_TRUE(label) << q;
            const Box extent = ruler.extent(*label);
            EXPECT_TRUE(layout::inside(extent, face))
                << "seat " << q << ": \"" << candidate << "\" at " << describe(extent)
                << " leaves the panel's face " << describe(face);
            EXPECT_TRUE(layout::inside(extent, canvas))
                << "seat " << q << ": \"" << candidate << "\" is cut at the screen's edge";
            // A name may fit the panel and still cover the pawn mark, which lies on the same
            // panel.
            EXPECT_FALSE(layout::overlap(extent, layout::itemBox(*mark)))
                << "seat " << q << ": \"" << candidate << "\" runs into the pawn mark";
        }
    }
}

// With two seats as with four, the buttons come right under the last row: no empty rows.
TEST(MatchScreenLayout, TheResultWindowKeepsEveryRowAndNameInItsBody) {
    layout::TextRuler ruler;
    ASSERT_TRUE(ruler.ready());
    std::vector<float> gapsUnderTheRows;
    for (const int seats : {2, 4}) {
        SCOPED_TRACE(seats);
        MatchScreen screen(seats);
        // The match is played out until the result window opens. Everything below reads that
        // window, so the test stops here if it never comes.
        ASSERT_TRUE(screen.clock.runUntil(
            [] { return GameGUIController::Instance()->FinishWindowActive; }, 20000));
        screen.clock.advance(1.5f); // the window's opening animation
        layout::expectTidyWindows(screen.app, ruler, "results");
        auto* window = GameGUIController::Instance()
                           ->GameFinishWindow->getComponent<GameFinishWindowController>();
        // Rows are indexed by seat from 0, so the last row in use is 1 with two seats and 3 with
        // four.
        GameObject* lastRow = window->AvatarsMain[static_cast<std::size_t>(seats - 1)];
        const auto row = screen.drawn(lastRow->findChild("Frame")->getComponent<engine::Image>());
        GameObject* leave = window->gameObject()->findChild("Leave");
        const auto button = screen.drawn(leave->getComponent<engine::Image>());
        ASSERT_TRUE(row && button);
        // With y upwards this is the free space between the last row and the button below it. Each
        // seat count adds one entry, compared after the loop.
        gapsUnderTheRows.push_back(layout::itemBox(*row).bottom - layout::itemBox(*button).top);
        for (const char* candidate : kNames) {
            // All the rows get the same name at once, so the longest one is also tried in
            // neighbouring rows together.
            for (engine::Text* name : window->Names) {
                name->text = candidate;
            }
            layout::expectTidyWindows(screen.app, ruler, std::string("results, ") + candidate);
        }
    }
    // A button left at its four-seat place would make the two-seat gap larger by the height of the
    // unused rows, far more than the 8 units allowed.
    EXPECT_NEAR(gapsUnderTheRows[0], gapsUnderTheRows[1], 8);
}

// The player info window, the connection and friend dialogs, the share sheet...: each alone.
TEST(MatchScreenLayout, EveryWindowOfTheMatchSceneKeepsItsTextsInsideAndApart) {
    layout::TextRuler ruler;
    ASSERT_TRUE(ruler.ready());
    MatchScreen screen(2);
    const std::vector<GameObject*> windows = layout::windowsUnder(screen.app.sceneRoot());
    // Guards against a search that finds too little, with which the loop would pass without
    // checking much.
    ASSERT_GE(windows.size(), 3u);
    for (GameObject* window : windows) {
        // Made anew for each window; the wait and the check must stay within its scope.
        const layout::ShownWithAncestors shown(*window);
        screen.clock.advance(1.5f);
        layout::expectTidyWindows(screen.app, ruler, window->name);
    }
}

TEST(MatchScreenLayout, TheShareSheetKeepsTheSavedPicturesLineApart) {
    layout::TextRuler ruler;
    ASSERT_TRUE(ruler.ready());
    MatchScreen screen(2);
    GameObject* share = screen.app.sceneRoot().findChild("Canvas/TopBar/ShareButton");
    ASSERT_NE(share, nullptr);
    ASSERT_TRUE(share->getComponent<engine::Button>()->click());
    // Gives the sheet time to open, as for the other windows.
    screen.clock.advance(1.5f);
    GameObject* saved = screen.app.findIncludingInactive("Saved");
    ASSERT_NE(saved, nullptr);
    // The search above also returns hidden objects, and a hidden line would not be in the draw
    // list, so its layout would go unchecked.
    ASSERT_TRUE(saved->activeInHierarchy());
    // The longest line it writes: the picture's name and a deep data folder.
    saved->getComponent<engine::Text>()->text =
        "Picture saved as marbolt-20261224-133625-1.png\nin "
        "/home/player/.local/share/marbolt/default/pictures";
    // The line break sends this text through the ruler's wrapped measurement, so its full height
    // over several lines counts.
    layout::expectTidyWindows(screen.app, ruler, "share sheet");
}

} // namespace
