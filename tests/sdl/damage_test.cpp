// The part of the window a software-drawn frame redraws: what changed, and nothing else.

#include "platform/engine/app.h"
#include "platform/engine/sdl/damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::sdl {
namespace {

// Builds a small scene of pictures, changes it step by step and checks the rectangle that the
// damage tracker asks to redraw. The fixture draws one frame first, so that each later `update`
// reports what changed since the one before it. The last test checks the bounds of a single text
// without the fixture.
AppConfig memoryOnly() {
    AppConfig config;
    config.persistSettings = false;
    return config;
}

class Damage : public ::testing::Test {
protected:
    App app{memoryOnly()};
    // Created from `app`, which must therefore be declared before it.
    GameObject* canvas = app.createObject("Canvas");
    CanvasLayout layout = CanvasLayout::fit({720, 1280}, 720, 1280); // one pixel per unit
    SDL_Rect output{0, 0, 720, 1280};
    DamageTracker tracker;
    Image* left = nullptr;
    Image* right = nullptr;

    void SetUp() override {
        canvas->rect.fill();
        left = picture("Left", {100, 1180});  // pixels 50..150 x 50..150
        right = picture("Right", {600, 1180}); // pixels 550..650 x 50..150
        update(); // the first frame draws everything
    }
    // Anchored to the canvas's lower left corner with y upwards, while pixel rows run downwards:
    // at y 1180 a picture 100 high spans 1130 to 1230, which is rows 50 to 150.
    Image* picture(const std::string& name, Vec2 at) {
        GameObject* o = app.createObject(name, canvas);
        o->rect.anchorMin = o->rect.anchorMax = {0, 0};
        o->rect.position = at;
        o->rect.size = {100, 100};
        return o->addComponent<Image>(Sprite{"icon/crown"});
    }
    SDL_Rect update(bool everything = false) { return tracker.update(buildDrawList(app), layout, output, everything); }
};

// A larger rectangle passes too, so the tests above all need a second check that limits its far
// side.
bool covers(const SDL_Rect& outer, int x0, int y0, int x1, int y1) {
    return outer.x <= x0 && outer.y <= y0 && outer.x + outer.w >= x1 && outer.y + outer.h >= y1;
}

TEST_F(Damage, OnlyWhatChangedIsRedrawn) {
    EXPECT_EQ(update().w, 0) << "an unchanged frame redraws nothing";

    left->color.a = 0.5f;
    SDL_Rect r = update();
    EXPECT_TRUE(covers(r, 50, 50, 150, 150));
    EXPECT_LT(r.x + r.w, 550) << "the other picture is left alone";

    left->gameObject()->rect.position.y -= 300; // moves down by 300 pixels
    r = update();
    // The centre drops from 1180 to 880, so the new place is rows 350 to 450, joined here with the
    // old rows 50 to 150.
    EXPECT_TRUE(covers(r, 50, 50, 150, 450)) << "the old and the new place";
    EXPECT_LT(r.x + r.w, 550);

    right->gameObject()->SetActive(false);
    r = update();
    EXPECT_TRUE(covers(r, 550, 50, 650, 150)) << "where it was";
    EXPECT_GT(r.x, 150);

    right->gameObject()->SetActive(true);
    EXPECT_TRUE(covers(update(), 550, 50, 650, 150)) << "where it appears";
}

TEST_F(Damage, TheWholeWindowWhenOrderOrTooMuchChanges) {
    struct Case {
        const char* what;
        std::function<void()> change;
        bool everything;
    };
    // The changes pile up, as the cases share one scene. At 1400 x 2400 around (100, 1180) the
    // left picture spans x -600 to 800 and y -20 to 2380, past every edge of the window.
    const std::vector<Case> cases = {
        {"a new drawing order", [&] { left->gameObject()->SetAsLastSibling(); }, false},
        {"most of the window", [&] { left->gameObject()->rect.size = {1400, 2400}; }, false},
        {"asked for (resize, shake, screenshot)", [] {}, true},
    };
    for (const Case& c : cases) {
        c.change();
        const SDL_Rect r = update(c.everything);
        EXPECT_TRUE(SDL_RectEquals(&r, &output)) << c.what;
    }
}

TEST(ItemBounds, TextsMayRunOutOfTheirRectangle) {
    App app{memoryOnly()};
    GameObject* label = app.createObject("Label");
    label->rect.size = {40, 20};
    label->addComponent<Text>("Guest123456", 20);
    const auto items = buildDrawList(app);
    // The index below needs an item, so a miss ends the test here.
    ASSERT_EQ(items.size(), 1u);
    const SDL_Rect r = itemBounds(items[0], CanvasLayout::fit({720, 1280}, 720, 1280), {0, 0, 720, 1280});
    EXPECT_GT(r.w, 140) << "eleven glyphs of 20 units need more than 40";
    EXPECT_GT(r.h, 20);
}

} // namespace
} // namespace engine::sdl
