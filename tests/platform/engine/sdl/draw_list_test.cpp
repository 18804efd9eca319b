// What the window draws: order, skipped objects, and when the frame signature changes.

#include "platform/engine/app.h"
#include "platform/engine/sdl/draw_list.h"
#include "platform/engine/sdl/painter.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::sdl {
namespace {

// Builds small object trees and checks the flat list of items the window draws from them: their
// order, what is left out, and the transform each carries. A signature computed over that list
// tells whether a frame would look different from the last, so it must react to visible changes
// and ignore those too small to see. Two further tests cover the mapping between canvas and pixels
// and the rounding of picture sizes. The list is built anew for each check, without stepping the
// App.
class DrawList : public ::testing::Test {
protected:
    App app{memoryConfig()};
    GameObject* canvas = app.createObject("Canvas");

    void SetUp() override { canvas->rect.fill(); }

    Image* picture(const std::string& name, GameObject* parent,
                   const std::string& sprite = "icon/crown") {
        GameObject* o = app.createObject(name, parent);
        o->rect.size = {100, 100};
        return o->addComponent<Image>(Sprite{sprite});
    }
    std::vector<std::string> drawnNames() {
        std::vector<std::string> names;
        for (const DrawItem& item : buildDrawList(app)) {
            // An item without an image is taken to be a text. The cast gives both branches the
            // common base type.
            const Component* c =
                item.image != nullptr ? static_cast<const Component*>(item.image) : item.text;
            // The suffix tells the two apart when one object has both an image and a text, as "A"
            // does below.
            names.push_back(c->gameObject()->name +
                            (item.kind == DrawItem::Kind::Text ? ":text" : ""));
        }
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(DrawList, ParentsBeforeChildrenSiblingsInOrderSurvivorsLast) {
    Image* a = picture("A", canvas);
    picture("A1", a->gameObject());
    a->gameObject()->addComponent<Text>("label");
    picture("B", canvas);
    GameObject* dialog = app.createObject("Dialog");
    app.DontDestroyOnLoad(dialog);
    picture("D", dialog);
    picture("C", canvas);
    // An object's image comes first, then its text, then its children. "D" was created before "C"
    // but belongs to a survivor, so it is drawn after the whole scene.
    EXPECT_EQ(drawnNames(), (Names{"A", "A:text", "A1", "B", "C", "D"}));
}

TEST_F(DrawList, HiddenDisabledDyingAndInvisibleThingsAreSkipped) {
    Image* inactive = picture("Inactive", canvas);
    // Active in its own right, and skipped only because of its parent.
    picture("UnderInactive", inactive->gameObject());
    inactive->gameObject()->SetActive(false);
    picture("Disabled", canvas)->setEnabled(false);
    picture("Transparent", canvas)->color.a = 0;
    Image* empty = picture("EmptyFill", canvas);
    empty->fillMethod = FillMethod::Radial360;
    empty->fillAmount = 0;
    picture("Dying", canvas);
    // There is no step after this, so the object still exists when the list is built and has to be
    // skipped as dying.
    app.destroy(canvas->findChild("Dying"));
    canvas->addComponent<Text>(""); // nothing to write
    picture("Plain", canvas, "");   // a plain rectangle of its colour still draws
    EXPECT_EQ(drawnNames(), (Names{"Plain"}));
}

TEST_F(DrawList, ItemsCarryTheCanvasTransformOfTheirObject) {
    GameObject* holder = app.createObject("Holder", canvas);
    // Relative to the middle of the canvas (360, 640), this puts the holder at (460, 640); the
    // child's 50 units upwards then give (460, 690).
    holder->rect.position = {100, 0};
    holder->rect.rotation = 90;
    Image* child = picture("Child", holder);
    child->gameObject()->rect.position = {50, 0};
    // A pivot in the corner makes the item's local rectangle start at (0, 0), so mapping that
    // point gives the pivot's place on the canvas.
    child->gameObject()->rect.pivot = {0, 0};
    const auto items = buildDrawList(app);
    ASSERT_EQ(items.size(), 1u);
    // The child's pivot sits 50 units along the holder's turned x axis, i.e. straight up.
    const Vec2 pivot = items[0].toCanvas.apply({0, 0});
    EXPECT_NEAR(pivot.x, 460, 1e-3);
    EXPECT_NEAR(pivot.y, 690, 1e-3);
    EXPECT_EQ(items[0].min, (Vec2{0, 0}));
    EXPECT_EQ(items[0].size, (Vec2{100, 100}));
}

TEST_F(DrawList, TheSignatureChangesExactlyWhenTheFrameWouldLookDifferent) {
    Image* clock = picture("Clock", canvas, "ui/clock_ring");
    clock->fillMethod = FillMethod::Radial360;
    Text* label = canvas->addComponent<Text>("12");
    // Gives the clock a sibling to change places with; alone on the canvas, the "order" change
    // below would have no effect.
    picture("Neighbour", canvas);
    const auto sig = [&] { return signature(buildDrawList(app)); };
    const auto before = sig();

    clock->fillAmount -= kFillQuantum / 4; // far less than a visible step
    EXPECT_EQ(sig(), before);

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes add up, and each is compared with the signature just before it. "hidden" has to
    // come last, because nothing done to the clock afterwards would show.
    const std::vector<Change> changes = {
        {"fill by a visible step", [&] { clock->fillAmount -= kFillQuantum * 2; }},
        {"tint", [&] { clock->color.g = 0.5f; }},
        {"picture", [&] { clock->sprite = {"ui/panel"}; }},
        {"moved", [&] { clock->gameObject()->rect.position.x += 1; }},
        {"turned", [&] { clock->gameObject()->rect.rotation = 5; }},
        {"text", [&] { label->text = "11"; }},
        {"text size", [&] { label->fontSize += 2; }},
        {"bold", [&] { label->bold = true; }},
        {"order", [&] { clock->gameObject()->SetAsLastSibling(); }},
        {"hidden", [&] { clock->gameObject()->SetActive(false); }},
    };
    auto last = sig();
    for (const Change& change : changes) {
        change.apply();
        const auto now = sig();
        EXPECT_NE(now, last) << change.what;
        last = now;
    }
}

TEST(CanvasLayout, LetterboxesThePortraitCanvasAndMapsPointsBothWays) {
    struct Case {
        int width, height;
        float scale, offsetX, offsetY;
    };
    // The smaller of the two ratios decides the scale. For 1080 x 960 these are 1.5 and 0.75, so
    // the canvas is 540 wide and the remaining 540 pixels are split into 270 on each side. For 720
    // x 1600 the scale is 1 and 320 spare rows give 160.
    for (const Case& c : {Case{540, 960, 0.75f, 0, 0}, Case{1080, 960, 0.75f, 270, 0},
                          Case{720, 1600, 1, 0, 160}}) {
        const CanvasLayout layout = CanvasLayout::fit({720, 1280}, c.width, c.height);
        EXPECT_FLOAT_EQ(layout.scale, c.scale);
        EXPECT_FLOAT_EQ(layout.offsetX, c.offsetX);
        EXPECT_FLOAT_EQ(layout.offsetY, c.offsetY);
        // The canvas's top-left corner is the viewport's top-left pixel; y turns over.
        const SDL_FPoint topLeft = layout.toPixels({0, 1280});
        EXPECT_FLOAT_EQ(topLeft.x, c.offsetX);
        EXPECT_FLOAT_EQ(topLeft.y, c.offsetY);
        const Vec2 back =
            layout.toCanvas(layout.toPixels({100, 200}).x, layout.toPixels({100, 200}).y);
        EXPECT_NEAR(back.x, 100, 1e-3);
        EXPECT_NEAR(back.y, 200, 1e-3);
    }
}

TEST(QuantizedPixels, SmallSizesStayExactLargeOnesShareAFewSizes) {
    // Sizes below one pixel still give 1, so a texture never gets an empty side.
    EXPECT_EQ(quantizedPixels(0.2f), 1);
    EXPECT_EQ(quantizedPixels(47.6f), 48);
    int distinct = 0;
    int previous = 0;
    // A step of 0.5 is exact in a float, so the loop does reach 330.
    for (float px = 300; px <= 330; px += 0.5f) {
        const int q = quantizedPixels(px);
        EXPECT_NEAR(q, px, px * 0.04f);
        // Counts changes from one size to the next, the first included because previous starts at
        // 0. The tolerance above allows 12 pixels at a size of 300.
        distinct += q != previous;
        previous = q;
    }
    EXPECT_LE(distinct, 5); // 30 pixel sizes, 5 textures
}

} // namespace
} // namespace engine::sdl
