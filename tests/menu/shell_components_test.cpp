// The shell's and the menu's small components on a headless device: tab colours, panels shown
// for a while, wiping the stored settings, the table list's buttons, the invite caption and
// dragging a view.

#include "menu/change_store_tabs_color.h"
#include "menu/clear_player_prefs.h"
#include "menu/dialog_gui_controller.h"
#include "menu/disable_panel.h"
#include "menu/invite_reward_text_script.h"
#include "menu/selected_tablu_button_clicked.h"
#include "menu/view_drag.h"
#include "platform/engine/settings.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/pointer.h"
#include "tests/menu/menu_device.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

/// A bare headless device for components that need no scene.
struct Bench {
    engine::App app{memoryConfig("shell")};
    // Declared after `app`, so the scope opens on a finished App and closes before that App is
    // destroyed; swapping the two members would break both ends.
    engine::App::Scope scope{app};

    void run(float seconds) {
        // The 1e-4 margin absorbs float rounding in the summed `t`, so a run makes no extra frame:
        // run(0.2f) is four steps of 0.05, not five.
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f) {
            app.step(0.05f);
        }
    }
};

TEST(ChangeStoreTabsColor, TheChosenTabKeepsTheFirstTabsColourTheOthersTurnBlue) {
    const Color own = Color::bytes(250, 200, 40);
    const Color other = ChangeStoreTabsColor::kOtherColor;
    struct Case {
        int chosen;
        std::vector<Color> expected;
    };
    // The rows run in order on the same bar without a reset, so each one must also undo the
    // colouring left by the row before. An index outside 0 to 2 has to paint all three tabs blue
    // without touching memory outside the list.
    const Case cases[] = {
        {0, {own, other, other}},   {2, {other, other, own}},
        {1, {other, own, other}},   {-1, {other, other, other}}, // no tab chosen
        {3, {other, other, other}},                              // past the last tab
    };
    Bench b;
    GameObject* bar = b.app.createObject("Tabs");
    auto* colours = bar->addComponent<ChangeStoreTabsColor>();
    for (int i = 0; i < 3; ++i) {
        colours->tabs.push_back(bar->createChild("Tab" + std::to_string(i))
                                    ->addComponent<engine::Image>(engine::Sprite{"tab"}, own));
    }
    colours->tabs[1]->color = Color::white(); // only the first tab's colour counts
    b.app.step(0.05f);
    EXPECT_EQ(colours->normalColor, own);
    EXPECT_EQ(colours->tabs[0]->color, own) << "the first frame chooses the first tab";
    EXPECT_EQ(colours->tabs[1]->color, other);
    // Pins the shared constant to literal numbers; the other checks compare with the constant
    // itself and would not notice if it changed.
    EXPECT_EQ(other, (Color{0, 0.2f, 120.f / 255.f, 1}));
    for (const Case& c : cases) {
        colours->SetSelectectedTab(c.chosen);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(colours->tabs[i]->color, c.expected[i])
                << "chosen " << c.chosen << " tab " << i;
        }
    }
}

// The shop's pages choose a tab when they are shown, before the colours' first frame: the first
// tab's own colour must not be lost to that.
TEST(ChangeStoreTabsColor, ATabChosenBeforeTheFirstFrameKeepsTheTabsOwnColour) {
    const Color own = Color::bytes(250, 200, 40);
    // Choosing tab 1 is the hard case: it paints tab 0 blue before the first frame, so a component
    // that read tab 0's colour only in that frame would take blue for the normal colour.
    for (int chosen : {0, 1}) {
        SCOPED_TRACE(chosen);
        Bench b;
        GameObject* bar = b.app.createObject("Tabs");
        auto* colours = bar->addComponent<ChangeStoreTabsColor>();
        for (int i = 0; i < 2; ++i) {
            colours->tabs.push_back(bar->createChild("Tab" + std::to_string(i))
                                        ->addComponent<engine::Image>(engine::Sprite{"tab"}, own));
        }
        colours->SetSelectectedTab(chosen);
        EXPECT_EQ(colours->tabs[static_cast<std::size_t>(chosen)]->color, own);
        // The first frame goes back to tab 0 even when tab 1 was chosen before it, which is why
        // the checks below are the same for both values of `chosen`.
        b.app.step(0.05f);
        EXPECT_EQ(colours->normalColor, own);
        EXPECT_EQ(colours->tabs[0]->color, own) << "the first frame chooses the first tab";
        EXPECT_EQ(colours->tabs[1]->color, ChangeStoreTabsColor::kOtherColor);
    }
}

// A timeline per case: the panel is shown at 0, then the listed steps happen; `shownAt` lists
// the times checked and whether the panel shows then.
TEST(DisablePanel, HidesItsObjectDelaySecondsAfterEachShow) {
    struct Step {
        float at;
        bool show; ///< shows, or hides from outside
    };
    struct Case {
        const char* what;
        float delay;
        std::vector<Step> steps;
        std::vector<std::pair<float, bool>> shownAt;
    };
    // In the two rows with a second show, the panel is shown again at 1.5 with a delay of 2, so it
    // must last until about 3.5: still there at 3.45, gone at 3.6. A wait left over from the show
    // at 0 would end at 2 and be caught by the check at 3.0 or 2.1.
    const Case cases[] = {
        {"hides after its delay", 2, {}, {{1.9f, true}, {2.05f, false}, {5, false}}},
        {"a zero delay hides at the next frame", 0, {}, {{0.05f, false}}},
        {"shown anew, the wait starts over",
         2,
         {{1.5f, false}, {1.5f, true}},
         {{3.0f, true}, {3.45f, true}, {3.6f, false}}},
        {"hidden early and shown again: the old hide does not cut the new show short",
         2,
         {{0.5f, false}, {1.5f, true}},
         {{2.1f, true}, {3.45f, true}, {3.6f, false}}},
        {"hidden from outside stays hidden", 1, {{0.5f, false}}, {{0.6f, false}, {2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        GameObject* toast = b.app.createObject("Toast");
        // The object is inactive while the component is added and its delay set, so the show at
        // time 0 already runs with the delay of the case.
        toast->SetActive(false);
        toast->addComponent<DisablePanel>()->delay = c.delay;
        toast->SetActive(true);
        std::size_t next = 0;
        for (const auto& [at, shown] : c.shownAt) {
            while (b.app.time() < at - 1e-4f) {
                // Steps that are due are applied before the next frame, and steps with equal times
                // are applied together: a hide and a show both at 1.5 happen with no frame between
                // them. `next` lives outside the loop over the checks, so no step is applied
                // twice. The margin lets a step match although the clock is a sum of rounded 0.05
                // steps.
                while (next < c.steps.size() && c.steps[next].at <= b.app.time() + 1e-4f) {
                    toast->SetActive(c.steps[next].show);
                    ++next;
                }
                b.app.step(0.05f);
            }
            EXPECT_EQ(toast->activeSelf(), shown) << "at " << at;
        }
    }
}

TEST(DisablePanel, LoginNoteShowsForTheAskedTimeEachTime) {
    Bench b;
    GameObject* holder = b.app.createObject("DialogGUI");
    auto* dialogs = holder->addComponent<DialogGUIController>();
    dialogs->ActivateText = holder->createChild("ActivateText");
    dialogs->ActivateText->SetActive(false);
    dialogs->FakeLoginFB(2);
    // The second request comes at 1.5 and asks for one second, so the note should end at 2.5. At
    // 2.4 it must still show, although the first request alone would have ended at 2.0; at 2.6 it
    // must be gone.
    b.run(1.5f);
    EXPECT_TRUE(dialogs->ActivateText->activeSelf());
    dialogs->FakeLoginFB(1); // asked again while it shows: one second from now
    b.run(0.9f);
    EXPECT_TRUE(dialogs->ActivateText->activeSelf());
    b.run(0.2f);
    EXPECT_FALSE(dialogs->ActivateText->activeSelf());
}

// The wipe after a restart is checked with the stored settings themselves.
TEST(ClearPlayerPrefs, ItsControlDeletesEveryKey) {
    Bench b;
    prefs::write(b.app.settings(), prefs::kGamesPlayed, 8);
    prefs::write(b.app.settings(), prefs::kUniqueIdentifier, "device-guest-id");
    b.app.settings().setString("BestRegion", "eu"); // a key the game does not know of
    GameObject* control = b.app.createObject("ClearPrefs");
    auto* wipe = control->addComponent<ClearPlayerPrefs>();
    control->addComponent<engine::Button>()->onClick.AddListener([wipe] { wipe->clear(); });
    b.app.step(0.05f);
    ASSERT_TRUE(control->getComponent<engine::Button>()->click());
    // Looks at the whole store instead of reading keys by name, so a wipe that went through a list
    // of known keys would fail on "BestRegion".
    EXPECT_TRUE(b.app.settings().values().empty());
}

/// The menu with one button of the table list and recorders on the hooks it calls.
struct TableList {
    // The hooks and the button's listener capture `this`, so a TableList must stay where it was
    // built; a copy or a move would leave them pointing at the old object.
    explicit TableList(int coins) : d(coins) {
        d.openMenu();
        d.hooks().startMatchmaking = [this] { calls.push_back("matchmaking"); };
        d.hooks().startLocalMatch = [this](int seats, MyGameMode) {
            calls.push_back("local " + std::to_string(seats));
        };
        d.hooks().challengeFriend = [this](const std::string& id, const std::string& text) {
            calls.push_back("challenge " + id + " " + text);
        };
        button = d.app.createObject("Table", d.object(""));
        // Added before the component, so the tests can tell whether the component replaces the
        // listeners it finds. No expected list contains "old handler", so this one must be gone by
        // the time of the press.
        button->addComponent<engine::Button>()->onClick.AddListener(
            [this] { calls.push_back("old handler"); });
        table = button->addComponent<SelectedTabluButtonClicked>();
        table->tableNumber = 4;
        table->fee = 2500;
        d.run(0.05f);
    }
    // True says that the button took the click, not that anything started: it is also true when
    // the balance is too low and after the component has been destroyed.
    bool press() { return button->getComponent<engine::Button>()->click(); }
    // A GameManager without a dialog counts as not showing one, so the pointer is tested before it
    // is used.
    bool dialogShown() { return d.gm().dialog.get() != nullptr && d.gm().dialog->activeSelf(); }

    MenuDevice d;
    std::vector<std::string> calls;
    GameObject* button = nullptr;
    SelectedTabluButtonClicked* table = nullptr;
};

TEST(TableListButton, StartsItsTableOrSaysWhyNot) {
    struct Case {
        const char* what;
        int coins;
        bool offline;
        bool challenge;
        std::vector<std::string> calls;
        bool dialog;
        int tableNumber; ///< GameManager's afterwards (it starts at 0)
        int payout;      ///< GameManager's afterwards (it starts at 100)
    };
    // The fee is 2500, so 2500 coins are enough and 2499 bring up the dialog, with the table
    // number and the payout left at their starting 0 and 100. The offline row takes the payout but
    // leaves the table number at 0. The challenge text is the fee, a semicolon and 4.
    const Case cases[] = {
        {"a balance equal to the fee", 2500, false, false, {"matchmaking"}, false, 4, 2500},
        {"one coin less", 2499, false, false, {}, true, 0, 100},
        {"one coin less, challenging a friend", 2499, false, true, {}, true, 0, 100},
        {"challenging a friend", 9000, false, true, {"challenge friend-7 2500;4"}, false, 4, 2500},
        {"offline", 9000, true, false, {"local 4"}, false, 0, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableList t(c.coins);
        GameManager& gm = t.d.gm();
        // These starting values differ from what a successful start writes, so an unchanged field
        // can be told from one that was set to the right value.
        gm.tableNumber = 0;
        gm.payoutCoins = 100;
        gm.GameScene = "Elsewhere";
        gm.offlineMode = c.offline;
        gm.inviteFriendActivated = c.challenge;
        gm.challengedFriendID = "friend-7";
        ASSERT_TRUE(t.press());
        // Compares the complete list, so a second start, a start of the wrong kind or the old
        // handler would fail as well as a missing call.
        EXPECT_EQ(t.calls, c.calls);
        EXPECT_EQ(t.dialogShown(), c.dialog);
        EXPECT_EQ(gm.tableNumber, c.tableNumber);
        EXPECT_EQ(gm.payoutCoins, c.payout);
        EXPECT_EQ(gm.requiredPlayers, 4) << "set before the balance is checked";
        EXPECT_EQ(gm.GameScene, "GameScene");
        if (c.challenge && !c.dialog) {
            EXPECT_FALSE(gm.offlineMode) << "the challenge returns to the menu";
            EXPECT_TRUE(t.d.shown("MainMenu"));
        }
    }
}

TEST(TableListButton, AnOfflineTableStartsOnceHoweverOftenItIsPressed) {
    TableList t(9000);
    t.d.gm().offlineMode = true;
    t.d.gm().gameSceneStarted = false;
    ASSERT_TRUE(t.press());
    // The button takes this click too, so the second start has to be held back behind the button
    // and not by disabling it.
    ASSERT_TRUE(t.press());
    EXPECT_EQ(t.calls, std::vector<std::string>{"local 4"});
}

TEST(TableListButton, ItsButtonStartsNothingOnceTheComponentIsGone) {
    TableList t(9000);
    // Destroys only the component; the object and its button live on and can still be pressed. The
    // empty call list also shows that the handler the component replaced does not come back.
    t.d.app.destroy(t.table);
    t.d.run(0.05f);
    ASSERT_TRUE(t.press());
    EXPECT_TRUE(t.calls.empty());
}

TEST(SetTableNumber, TakesTheWholeNumberOfItsTextOnly) {
    struct Case {
        std::optional<std::string> text; ///< none: no such object in the scene
        int expected = 0;                ///< GameManager.tableNumber afterwards, from 7
    };
    // Blanks around the number and a single sign are accepted, but whatever else is left over
    // rejects the whole text: "3.5" does not become 3. 2147483647 is the largest 32-bit int, and
    // one more must be refused, not wrapped.
    const Case cases[] = {
        {"3", 3},   {" 4 ", 4},        {"-2", -2},
        {"+5", 5},  {"0", 0},          {"2147483647", 2147483647},
        {"abc", 7}, {"", 7},           {"3.5", 7},
        {"4x", 7},  {"2147483648", 7}, {"+-3", 7},
        {"+", 7},   {"1 000", 7},      {std::nullopt, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(no object)"));
        MenuDevice d;
        d.openMenu();
        if (c.text) {
            d.app.createObject("TextTableNumber", d.object(""))
                ->addComponent<engine::Text>(*c.text);
        }
        // No accepted row expects 7, so finding 7 afterwards means that nothing was written. The
        // row "0" shows that a real zero is stored and not taken for a failure.
        d.gm().tableNumber = 7;
        d.menu().setTableNumber();
        EXPECT_EQ(d.gm().tableNumber, c.expected);
    }
}

TEST(InviteRewardText, SaysWhatAnInvitedFriendPays) {
    Bench b;
    GameObject* caption = b.app.createObject("InviteText");
    auto* text = caption->addComponent<engine::Text>("Invite");
    caption->addComponent<InviteRewardTextScript>();
    // The script writes into the Text of its own object, and by the end of the first frame
    // "Invite" has been replaced.
    b.app.step(0.05f);
    EXPECT_EQ(text->text, "Earn 250 coins");
}

// One drag per case: press at `from`, move through `path`, and the object (starting at
// (100, 200) with depth 0) ends at `expected`.
TEST(ViewDrag, MovesItsObjectWithThePointer) {
    struct Case {
        const char* what;
        bool invert;
        bool yBecomesZ;
        float speed;
        Vec2 from;
        std::vector<Vec2> path;
        Vec3 expected;
    };
    // The object moves by (pointer - press point) * speed, negated when inverted. Inverted row:
    // (60, 80) - (50, 50) = (10, 30), doubled and negated (-20, -60), so x is 80, y stays 200 and
    // depth is -60. With two moves the offset still counts from the press: (-5, 3) gives (95,
    // 203), whereas adding up both offsets would give (195, 303).
    const Case cases[] = {
        {"defaults: a vertical drag moves in depth",
         false,
         true,
         2,
         {0, 0},
         {{10, 30}},
         {120, 200, 60}},
        {"in the plane", false, false, 2, {0, 0}, {{10, 30}}, {120, 260, 0}},
        {"inverted", true, true, 2, {50, 50}, {{60, 80}}, {80, 200, -60}},
        {"slow", false, false, 0.5f, {0, 0}, {{-40, 20}}, {80, 210, 0}},
        {"only the last point counts",
         false,
         false,
         1,
         {0, 0},
         {{100, 100}, {-5, 3}},
         {95, 203, 0}},
        {"a press without a move stays", false, true, 2, {300, 300}, {}, {100, 200, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        engine::PointerInput pointer(b.app);
        GameObject* view = b.app.createObject("View");
        view->rect.position = {100, 200};
        auto* drag = view->addComponent<ViewDrag>();
        drag->invert = c.invert;
        drag->yBecomesZ = c.yBecomesZ;
        drag->speed = c.speed;
        b.app.step(0.05f);
        pointer.press(c.from);
        // The press and each move get a frame of their own, so the drag has its starting point
        // before the pointer moves away from it.
        b.app.step(0.05f);
        for (Vec2 p : c.path) {
            pointer.move(p);
            b.app.step(0.05f);
        }
        EXPECT_EQ(drag->position(), c.expected);
        // The rect holds only x and y; depth is visible only through position(). When y becomes z,
        // the rect's y must therefore stay at 200.
        EXPECT_EQ(view->rect.position, (Vec2{c.expected.x, c.expected.y}));
    }
}

TEST(ViewDrag, FollowsOnlyWhileHeldAndTheNextDragStartsWhereTheLastEnded) {
    Bench b;
    engine::PointerInput pointer(b.app);
    GameObject* view = b.app.createObject("View");
    auto* drag = view->addComponent<ViewDrag>();
    drag->yBecomesZ = false;
    drag->speed = 1;
    pointer.move({50, 50}); // hovering moves nothing
    b.app.step(0.05f);
    EXPECT_EQ(drag->position(), (Vec3{}));
    pointer.press({0, 0});
    b.app.step(0.05f);
    pointer.move({10, 0});
    b.app.step(0.05f);
    EXPECT_EQ(drag->position(), (Vec3{10, 0, 0}));
    // Released at 20 after being held at 10: had the release point been taken, x would end at 20.
    pointer.release({20, 0});
    b.app.step(0.05f);
    EXPECT_EQ(drag->position(), (Vec3{10, 0, 0})) << "released: the last point is not taken";
    pointer.move({90, 90});
    b.app.step(0.05f);
    EXPECT_EQ(drag->position(), (Vec3{10, 0, 0}));
    // Pressing far from the object must not make it jump. The new drag adds its own offset (0, 5)
    // to the (10, 0) reached before.
    pointer.press({500, 500});
    b.app.step(0.05f);
    pointer.move({500, 505});
    b.app.step(0.05f);
    EXPECT_EQ(drag->position(), (Vec3{10, 5, 0}));
}

// Both screen points reach the camera at the height the object had at the press; a camera
// whose scale grows with depth shows it.
TEST(ViewDrag, ConvertsBothPointsWithTheCameraAtTheObjectsHeight) {
    Bench b;
    engine::PointerInput pointer(b.app);
    GameObject* view = b.app.createObject("View");
    view->rect.position = {0, 3};
    auto* drag = view->addComponent<ViewDrag>();
    std::vector<float> depths;
    // This camera multiplies x and y by the depth it is given and records that depth, so a
    // conversion at a wrong height shows both in the list and in the final position.
    drag->screenToWorld = [&depths](Vec3 p) {
        depths.push_back(p.z);
        return Vec3{p.x * p.z, p.y * p.z, p.z};
    };
    drag->speed = 1;
    pointer.press({1, 1});
    b.app.step(0.05f);
    // Drops whatever the press frame converted, so the list below holds the move's conversions
    // alone: two, both at height 3.
    depths.clear();
    pointer.move({2, 5});
    b.app.step(0.05f);
    EXPECT_EQ(depths, (std::vector<float>{3, 3}));
    // The press (1, 1) becomes (3, 3) and the move (2, 5) becomes (6, 15), a difference of (3,
    // 12). By default y turns into depth, so from (0, 3, 0) the object reaches (3, 3, 12).
    EXPECT_EQ(drag->position(), (Vec3{3, 3, 12}));
}

} // namespace
