// Click routing through the pointer layer: which element a click at a canvas point reaches.

#include "platform/engine/app.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/pointer.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/toggle.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

// Sends clicks, text and wheel turns to canvas points and checks which element receives them.
// Buttons made by the fixture append their name to a shared list, so a test can tell who was hit,
// while the result of click() tells whether anyone was. Hits are decided from the current tree,
// from the topmost element down, so a test may rearrange objects between clicks without stepping
// the App. A step is needed only where a destroyed object has to be really gone.
class PointerRouting : public ::testing::Test {
protected:
    App app{memoryConfig()};
    GameObject* canvas = nullptr;
    // Declared after the App it refers to, so it is destroyed before it.
    PointerInput pointer{app};
    std::vector<std::string> clicks;

    void SetUp() override {
        canvas = app.createObject("Canvas");
        canvas->rect.fill();
    }

    /// A 200x100 button centred at `at` (canvas units) that records its clicks.
    Button* button(const std::string& name, Vec2 at, GameObject* parent = nullptr) {
        GameObject* o = app.createObject(name, parent != nullptr ? parent : canvas);
        o->rect.anchorMin = o->rect.anchorMax = {0, 0};
        o->rect.position = at;
        o->rect.size = {200, 100};
        o->addComponent<Image>()->raycastTarget = true;
        auto* b = o->addComponent<Button>();
        // The name is captured by value because the listener outlives this call.
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    Image* picture(const std::string& name, Vec2 at, Vec2 size, bool raycastTarget,
                   GameObject* parent = nullptr) {
        GameObject* o = app.createObject(name, parent != nullptr ? parent : canvas);
        // Anchored to the parent's lower left corner, so a position under the canvas reads
        // directly as canvas coordinates.
        o->rect.anchorMin = o->rect.anchorMax = {0, 0};
        o->rect.position = at;
        o->rect.size = size;
        auto* image = o->addComponent<Image>();
        image->raycastTarget = raycastTarget;
        return image;
    }
};

using Clicks = std::vector<std::string>;

TEST_F(PointerRouting, TheTopmostInteractableElementUnderThePointGetsTheClick) {
    struct Case {
        const char* what;
        std::function<void(Button& lower, Button& upper)> arrange;
        Clicks expected;
    };
    const std::vector<Case> cases = {
        {"later sibling is on top", [](Button&, Button&) {}, {"upper"}},
        {"an inactive upper one is skipped",
         [](Button&, Button& upper) { upper.gameObject()->SetActive(false); },
         {"lower"}},
        {"a non-interactable upper one takes nothing and lets nothing through",
         [](Button&, Button& upper) { upper.interactable = false; },
         {}},
        {"a disabled button component does not catch the pointer",
         [](Button&, Button& upper) {
             // Both have to go: the image on the same object would otherwise still catch the
             // pointer and block the lower button.
             upper.setEnabled(false);
             upper.gameObject()->getComponent<Image>()->raycastTarget = false;
         },
         {"lower"}},
        {"moving the lower one last puts it on top",
         [](Button& lower, Button&) { lower.gameObject()->SetAsLastSibling(); },
         {"lower"}},
        {"an inactive parent hides its button",
         [](Button&, Button& upper) { upper.gameObject()->parent()->SetActive(false); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks.clear();
        // Each case gets a new layer, so what one case rearranges or switches off cannot reach the
        // next.
        GameObject* layer = app.createObject("Layer", canvas);
        layer->rect.fill();
        Button* lower = button("lower", {300, 300}, layer);
        Button* upper = button("upper", {320, 310}, layer);
        c.arrange(*lower, *upper);
        // The lower button spans 200 to 400 by 250 to 350 and the upper one 220 to 420 by 260 to
        // 360, so this point lies in both and only their order and state decide.
        pointer.click({310, 305});
        EXPECT_EQ(clicks, c.expected);
        app.destroy(layer);
        // Carries out the destroy, so the old buttons are gone before the next case builds its
        // own.
        app.step(0.016f);
    }
}

TEST_F(PointerRouting, PicturesOverAButtonBlockItOnlyWhenTheyCatchThePointer) {
    button("button", {300, 300});
    // Added after the button and larger than it, so it lies over the whole of it. At first it is
    // only decoration and lets the click through.
    Image* cover = picture("cover", {300, 300}, {400, 400}, false);
    EXPECT_TRUE(pointer.click({300, 300}));
    cover->raycastTarget = true;
    EXPECT_FALSE(pointer.click({300, 300}));
    cover->setEnabled(false);
    EXPECT_TRUE(pointer.click({300, 300}));
    EXPECT_EQ(clicks, (Clicks{"button", "button"}));
}

TEST_F(PointerRouting, AClickOnAPartOfAButtonReachesTheButton) {
    Button* b = button("button", {300, 300});
    picture("icon", {0, 0}, {60, 60}, true, b->gameObject());
    // A button without a picture of its own catches the pointer by its rectangle.
    GameObject* bare = app.createObject("bare", canvas);
    bare->rect.anchorMin = bare->rect.anchorMax = {0, 0};
    bare->rect.position = {600, 1000};
    // Spans 560 to 640 by 960 to 1040, so the click at (630, 1030) is inside and away from the
    // decoration, while x = 690 is 50 units past the edge.
    bare->rect.size = {80, 80};
    bare->addComponent<Button>()->onClick.AddListener([this] { clicks.push_back("bare"); });
    picture("decor", {0, 0}, {40, 40}, false, bare);

    pointer.click({300, 300});
    pointer.click({630, 1030});
    pointer.click({690, 1000}); // just outside
    EXPECT_EQ(clicks, (Clicks{"button", "bare"}));
}

TEST_F(PointerRouting, HitsFollowPivotScaleAndRotation) {
    Button* b = button("button", {360, 640});
    b->gameObject()->rect.pivot = {0, 0}; // spans 360..560 x 640..740
    EXPECT_FALSE(pointer.click({350, 650}));
    EXPECT_TRUE(pointer.click({550, 730}));
    // A positive angle turns counterclockwise about the pivot: the width of 200 now points up and
    // the height of 100 points left.
    b->gameObject()->rect.rotation = 90; // now spans 260..360 x 640..840
    EXPECT_FALSE(pointer.click({550, 730}));
    EXPECT_TRUE(pointer.click({300, 820}));
    // Turned back first, so that the scale is tested on an upright rectangle and its limits are
    // easy to state.
    b->gameObject()->rect.rotation = 0;
    b->gameObject()->rect.scale = {0.5f, 0.5f}; // 360..460 x 640..690
    EXPECT_FALSE(pointer.click({500, 700}));
    EXPECT_TRUE(pointer.click({450, 680}));
    EXPECT_EQ(clicks.size(), 3u);
}

TEST_F(PointerRouting, SurvivorsOfSceneLoadsAreOverTheScene) {
    button("scene", {300, 300});
    GameObject* dialog = app.createObject("Dialog");
    // Fills the canvas, so the dialog's button lands on the same point as the scene's. The dialog
    // has no image of its own and does not catch clicks once its button is hidden with it.
    dialog->rect.fill();
    app.DontDestroyOnLoad(dialog);
    button("dialog", {300, 300}, dialog);
    pointer.click({300, 300});
    dialog->SetActive(false);
    pointer.click({300, 300});
    EXPECT_EQ(clicks, (Clicks{"dialog", "scene"}));
}

TEST_F(PointerRouting, AClickNeedsPressAndReleaseOnTheSameElement) {
    button("left", {150, 300});
    button("right", {550, 300});
    pointer.press({150, 300});
    // Released over another button, so neither gets a click; the list at the end holds only the
    // later one.
    EXPECT_FALSE(pointer.release({550, 300}));
    pointer.press({550, 300});
    // Ten units away from the press but still on the same button. The element has to match, not
    // the point.
    EXPECT_TRUE(pointer.release({560, 310}));
    EXPECT_FALSE(pointer.release({560, 310})); // no press before it
    EXPECT_EQ(clicks, (Clicks{"right"}));
}

TEST_F(PointerRouting, TogglesFlipAndNonInteractableOnesStay) {
    GameObject* o = app.createObject("toggle", canvas);
    o->rect.size = {100, 100};
    auto* toggle = o->addComponent<Toggle>();
    const Vec2 centre{360, 640};
    EXPECT_TRUE(pointer.click(centre));
    EXPECT_TRUE(toggle->isOn());
    toggle->interactable = false;
    // The toggle is hit but takes nothing, so the click reports false and the state stays as it
    // was.
    EXPECT_FALSE(pointer.click(centre));
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(PointerRouting, KeyboardTextGoesToTheFocusedFieldUntilEnterOrAClickElsewhere) {
    GameObject* o = app.createObject("field", canvas);
    o->rect.size = {300, 80};
    auto* field = o->addComponent<InputField>();
    std::vector<std::string> ended;
    field->onEndEdit.push_back([&](const std::string& text) { ended.push_back(text); });
    const Vec2 centre{360, 640};

    // Nothing has the focus yet, so this text is dropped and not kept for the field that gets it
    // later.
    pointer.typeText("lost");
    EXPECT_EQ(field->text(), "");
    pointer.click(centre);
    EXPECT_EQ(pointer.focused(), field);
    pointer.typeText("Ann");
    // This letter takes two bytes in UTF-8. The single backspace must remove both, or the text
    // would not be "Ann" again.
    pointer.typeText("é");
    pointer.backspace();
    // Ends the edit: the listener gets "Ann" and the focus is dropped, so the "x" typed next goes
    // nowhere.
    pointer.enter();
    EXPECT_EQ(pointer.focused(), nullptr);
    pointer.typeText("x");
    EXPECT_EQ(field->text(), "Ann");

    pointer.click(centre);
    // Text is added to what the field already holds, so a second edit turns "Ann" into "Anna".
    pointer.typeText("a");
    // A click that hits nothing still ends the edit, which is why "b" is lost and "Anna" is
    // reported.
    pointer.click({10, 10}); // empty canvas
    pointer.typeText("b");
    EXPECT_EQ(field->text(), "Anna");
    EXPECT_EQ(ended, (std::vector<std::string>{"Ann", "Anna"}));

    field->interactable = false;
    EXPECT_FALSE(pointer.click(centre));
    EXPECT_EQ(pointer.focused(), nullptr);
}

TEST_F(PointerRouting, AFocusedFieldThatIsDestroyedLosesTheFocus) {
    GameObject* o = app.createObject("field", canvas);
    o->rect.size = {300, 80};
    o->addComponent<InputField>();
    pointer.click({360, 640});
    // Without a focus to lose, the null check after the destroy would pass without proving
    // anything.
    ASSERT_NE(pointer.focused(), nullptr);
    app.destroy(o);
    app.step(0.016f);
    EXPECT_EQ(pointer.focused(), nullptr);
    // Typing after the field is gone must not reach the destroyed component.
    pointer.typeText("nothing breaks");
}

TEST_F(PointerRouting, TheWheelScrollsTheListUnderThePointer) {
    GameObject* viewport = app.createObject("viewport", canvas);
    viewport->rect.size = {400, 300};
    GameObject* content = app.createObject("content", viewport);
    // Anchor and pivot are both at the top middle, so position.y is 0 at the start of the list and
    // grows by the distance scrolled.
    content->rect.anchorMin = content->rect.anchorMax = {0.5f, 1};
    content->rect.pivot = {0.5f, 1};
    content->rect.size = {400, 900};
    auto* list = viewport->addComponent<ScrollRect>();
    list->content = content;

    // The viewport spans 160 to 560 by 490 to 790, so this point is outside it and the wheel has
    // nothing to scroll.
    EXPECT_FALSE(pointer.scroll({20, 20}, 100));
    EXPECT_TRUE(pointer.scroll({360, 640}, 100));
    EXPECT_FLOAT_EQ(content->rect.position.y, 100);
    // Going back 500 from 100 stops at 0, the top of the list. The wheel still counts as used
    // although it was cut short.
    EXPECT_TRUE(pointer.scroll({360, 640}, -500));
    EXPECT_FLOAT_EQ(content->rect.position.y, 0);
}

} // namespace
} // namespace engine
