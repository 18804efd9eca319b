// The part of the window a software-drawn frame redraws: what changed, and nothing else.

#include "platform/engine/app.h"
#include "platform/engine/sdl/damage.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::sdl {
namespace {

// Compares successive frames and checks which pixel rectangles have to be redrawn. The tracker
// remembers the last draw list it was given, so each update() reports the changes since the one
// before and uses them up. SetUp() spends the first, full redraw, and a test then changes an
// object and looks at the next result. Pixel ranges are checked with helpers that allow larger
// rectangles, because only coverage and untouched areas matter.
class Damage : public ::testing::Test {
protected:
    App app{memoryConfig()};
    GameObject* canvas = app.createObject("Canvas");
    CanvasLayout layout = CanvasLayout::fit({720, 1280}, 720, 1280); // one pixel per unit
    SDL_Rect output{0, 0, 720, 1280};
    DamageTracker tracker;
    Image* left = nullptr;
    Image* right = nullptr;

    void SetUp() override {
        canvas->rect.fill();
        left = picture("Left", {100, 1180});   // pixels 50..150 x 50..150
        right = picture("Right", {600, 1180}); // pixels 550..650 x 50..150
        update();                              // the first frame draws everything
    }
    Image* picture(const std::string& name, Vec2 at) {
        GameObject* o = app.createObject(name, canvas);
        // With both anchors in the lower left corner, the position is the centre in canvas units
        // with y upwards. A centre at y = 1180 and a height of 100 give 1130 to 1230, which is 50
        // to 150 in pixels from the top.
        o->rect.anchorMin = o->rect.anchorMax = {0, 0};
        o->rect.position = at;
        o->rect.size = {100, 100};
        return o->addComponent<Image>(Sprite{"icon/crown"});
    }
    std::vector<SDL_Rect> update(bool everything = false) {
        return tracker.update(buildDrawList(app), layout, output, everything);
    }
};

/// True when one of the rectangles holds the whole pixel range.
bool covers(const std::vector<SDL_Rect>& rects, int x0, int y0, int x1, int y1) {
    for (const SDL_Rect& r : rects) {
        // One rectangle must hold the range alone; two that cover it only together do not count.
        // The right and lower edges are exclusive.
        if (r.x <= x0 && r.y <= y0 && r.x + r.w >= x1 && r.y + r.h >= y1) {
            return true;
        }
    }
    return false;
}

/// True when no rectangle reaches into the pixel range.
bool avoids(const std::vector<SDL_Rect>& rects, int x0, int y0, int x1, int y1) {
    // SDL wants a width and height instead of a second corner. Rectangles that merely share an
    // edge do not intersect, so touching the range is allowed.
    const SDL_Rect range{x0, y0, x1 - x0, y1 - y0};
    for (const SDL_Rect& r : rects) {
        if (SDL_HasIntersection(&r, &range) == SDL_TRUE) {
            return false;
        }
    }
    return true;
}

bool whole(const std::vector<SDL_Rect>& rects, const SDL_Rect& output) {
    return rects.size() == 1 && SDL_RectEquals(&rects[0], &output) == SDL_TRUE;
}

TEST_F(Damage, OnlyWhatChangedIsRedrawn) {
    EXPECT_TRUE(update().empty()) << "an unchanged frame redraws nothing";

    left->color.a = 0.5f;
    auto r = update();
    EXPECT_TRUE(covers(r, 50, 50, 150, 150));
    EXPECT_TRUE(avoids(r, 550, 50, 650, 150)) << "the other picture is left alone";

    // The item must be redrawn at its new place and its old one, or its former picture would stay
    // on the screen.
    left->gameObject()->rect.position.y -= 300; // moves down by 300 pixels
    r = update();
    EXPECT_TRUE(covers(r, 50, 50, 150, 150) && covers(r, 50, 350, 150, 450))
        << "the old and the new place";
    EXPECT_TRUE(avoids(r, 550, 50, 650, 150));

    right->gameObject()->SetActive(false);
    r = update();
    EXPECT_TRUE(covers(r, 550, 50, 650, 150)) << "where it was";
    EXPECT_TRUE(avoids(r, 50, 350, 150, 450));

    right->gameObject()->SetActive(true);
    EXPECT_TRUE(covers(update(), 550, 50, 650, 150)) << "where it appears";
}

TEST_F(Damage, AnItemThatChangesPlaceInTheOrderIsRedrawn) {
    picture("Over", {150, 1180}); // overlaps Left, drawn over it
    // Uses up the appearance of "Over", which would otherwise cover the overlap in the next result
    // and hide a missed change of order.
    update();
    // The order goes from Left, Right, Over to Right, Over, Left. Right and Over keep their order
    // to each other, so redrawing Left is enough.
    left->gameObject()->SetAsLastSibling(); // now Left is over both
    auto r = update();
    EXPECT_TRUE(covers(r, 100, 50, 150, 150)) << "the overlap of the two";
    EXPECT_TRUE(avoids(r, 550, 50, 650, 150)) << "Right kept its place among the others";
    left->gameObject()->SetAsFirstSibling(); // below Over again
    EXPECT_TRUE(covers(update(), 100, 50, 150, 150));
}

TEST_F(Damage, FarApartChangesStaySeparateRectangles) {
    left->color.a = 0.5f;
    right->color.a = 0.5f;
    const auto r = update();
    EXPECT_EQ(r.size(), 2u);
    // One rectangle around both pictures would run from 50 to 650 and redraw the empty space
    // between them.
    EXPECT_TRUE(avoids(r, 200, 50, 500, 150));
}

TEST_F(Damage, TheWholeWindowWhenTooMuchChanges) {
    struct Case {
        const char* what;
        std::function<void()> change;
        bool everything;
    };
    const std::vector<Case> cases = {
        {"most of the window",
         [&] {
             // Centred at (100, 1180), this spans -600 to 800 by -20 to 2380 and so reaches past
             // the window on all sides. The result must still equal the output rectangle exactly,
             // which means it is clipped.
             left->gameObject()->rect.size = {1400, 2400};
         },
         false},
        {"asked for (resize, shake, screenshot)", [] {}, true},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_TRUE(whole(update(c.everything), output)) << c.what;
    }
}

TEST(ItemBounds, TextsMayRunOutOfTheirRectangle) {
    App app{memoryConfig()};
    GameObject* label = app.createObject("Label");
    label->rect.size = {40, 20};
    label->addComponent<Text>("Guest123456", 20);
    const auto items = buildDrawList(app);
    // Stops the test here, since items[0] is read next.
    ASSERT_EQ(items.size(), 1u);
    const SDL_Rect r =
        itemBounds(items[0], CanvasLayout::fit({720, 1280}, 720, 1280), {0, 0, 720, 1280});
    // Glyphs are drawn beyond a rectangle that is too small. Bounds taken from the rectangle alone
    // would leave the overhanging part stale when the text changes.
    EXPECT_GT(r.w, 140) << "eleven glyphs of 20 units need more than 40";
    EXPECT_GT(r.h, 20);
}

} // namespace
} // namespace engine::sdl
