// Layout rectangles to canvas space (720 x 1280, origin bottom left, y up) and sibling order.

#include "tests/platform/engine/recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace engine::testing {
namespace {

// Builds small object trees, sets their rectangles and compares the resulting canvas points, child
// orders and callbacks with values worked out by hand. A point passes from an object's own space,
// measured from its pivot, through the parent's transform to the canvas, and setWorldPosition()
// goes the opposite way. No test here steps a frame, so each result must hold as soon as the call
// returns. Points are compared within 1e-3 units because turning by sines and cosines is not exact
// in floats.
void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

// The size is added to the span between the anchors. With both anchors on one point it is the
// whole size; with anchors {0, 0} and {1, 1} on the canvas, {-20, -20} gives 700 x 1260, a margin
// of 10 on each side.
RectTransform rectWith(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position,
                       Vec2 size = {100, 100}, Vec2 scale = {1, 1}, float rotation = 0) {
    RectTransform r;
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.pivot = pivot;
    r.position = position;
    r.size = size;
    r.scale = scale;
    r.rotation = rotation;
    return r;
}

TEST(Layout, LocalToWorld) {
    const RectTransform centred;
    // Its own x axis points up on the canvas and its y axis points left. The far corner, (200,
    // 100) from the pivot, turns into (-100, 200) and lands on (0, 300).
    const RectTransform parentCorner = rectWith({0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100},
                                                {1, 1}, 90); // turned a quarter left
    struct Case {
        const char* what = nullptr;
        // Left empty, the object hangs directly under the scene root, which spans the canvas.
        std::optional<RectTransform> parent;
        RectTransform rect;
        // Measured from the pivot, before scale and rotation. In the scaled case (50, 10) becomes
        // (100, 30) and is added to the pivot at (360, 640), giving (460, 670).
        Vec2 local;
        Vec2 world;
    };
    const Case cases[] = {
        {"centred pivot", {}, centred, {0, 0}, {360, 640}},
        {"centred corner", {}, centred, {-50, -50}, {310, 590}},
        {"bottom-left anchor and pivot, moved",
         {},
         rectWith({0, 0}, {0, 0}, {0, 0}, {10, 20}),
         {0, 0},
         {10, 20}},
        {"top-right anchor and pivot, moved in",
         {},
         rectWith({1, 1}, {1, 1}, {1, 1}, {-10, -10}),
         {0, 0},
         {710, 1270}},
        {"stretched with a margin: corner",
         {},
         rectWith({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-20, -20}),
         {-350, -630},
         {10, 10}},
        {"stretched with a pivot off centre",
         {},
         rectWith({0, 0}, {1, 0}, {0, 0}, {}, {0, 50}),
         {0, 0},
         {0, 0}},
        {"scaled about its pivot",
         {},
         rectWith({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {}, {100, 100}, {2, 3}),
         {50, 10},
         {460, 670}},
        {"turned a quarter left",
         {},
         rectWith({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100, 100}, {1, 1}, 90),
         {10, 0},
         {360, 650}},
        {"child at its turned parent's far corner",
         parentCorner,
         rectWith({1, 1}, {1, 1}, {0.5f, 0.5f}, {}),
         {0, 0},
         {0, 300}},
        {"child of a turned parent, moved",
         parentCorner,
         rectWith({0, 0}, {0, 0}, {0.5f, 0.5f}, {10, 0}),
         {0, 0},
         {100, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        App app(memoryConfig());
        GameObject* parent = nullptr;
        if (c.parent) {
            parent = app.createObject("Parent");
            parent->rect = *c.parent;
        }
        GameObject* object = app.createObject("Object", parent);
        object->rect = c.rect;
        expectNear(object->localToWorld().apply(c.local), c.world);
    }
}

TEST(Layout, SetWorldPositionPutsThePivotOnTheCanvasPoint) {
    App app(memoryConfig());
    GameObject* board = app.createObject("Board");
    // Uneven scale together with a turn means that a plain offset cannot place the child: the move
    // has to be undone through the board's whole transform. The pawn's own scale and turn must not
    // matter, since they act about its pivot.
    board->rect = rectWith({0, 0}, {0, 0}, {0, 0}, {40, 300}, {640, 640}, {0.5f, 2}, 30);
    GameObject* pawn = board->createChild("Pawn");
    pawn->rect = rectWith({1, 0}, {1, 0}, {0.2f, 0.7f}, {5, 5}, {30, 40}, {1.5f, 1.5f}, -45);
    // (-100, 2000) lies outside the canvas and must be reached without clamping; the last target
    // would expose rounding to whole units.
    const Vec2 targets[] = {{0, 0}, {360, 640}, {-100, 2000}, {719.5f, 3.25f}};
    for (const Vec2 target : targets) {
        pawn->setWorldPosition(target);
        expectNear(pawn->worldPosition(), target);
    }
    const RectTransform before = pawn->rect;
    // Writing back the position just read must leave the rectangle where it was, within the
    // tolerance.
    pawn->setWorldPosition(pawn->worldPosition());
    expectNear(pawn->rect.position, before.position);
    EXPECT_EQ(pawn->rect.rotation, before.rotation) << "only the position moves";
}

TEST(Layout, SiblingOrderIsDrawingOrder) {
    App app(memoryConfig());
    GameObject* panel = app.createObject("Panel");
    for (const char* name : {"A", "B", "C", "D"}) {
        panel->createChild(name);
    }
    auto order = [&] {
        std::string names;
        for (std::size_t i = 0; i < panel->childCount(); ++i) {
            names += panel->child(i)->name;
        }
        return names;
    };
    // The moves share one panel, so each row starts from the order the row before it left, and the
    // rows cannot be swapped freely.
    struct Case {
        const char* name;
        std::function<void(GameObject*)> move;
        const char* order;
    };
    // From ABCD, C goes first: CABD. Then A goes last, CBDA, and back to index 1, CABD. Index 99
    // is clamped to the end, CADB, and -3 to the front, where C already is. D last gives CABD
    // again.
    const Case cases[] = {
        {"C", [](GameObject* o) { o->SetAsFirstSibling(); }, "CABD"},
        {"A", [](GameObject* o) { o->SetAsLastSibling(); }, "CBDA"},
        {"A", [](GameObject* o) { o->setSiblingIndex(1); }, "CABD"},
        {"B", [](GameObject* o) { o->setSiblingIndex(99); }, "CADB"},
        {"C", [](GameObject* o) { o->setSiblingIndex(-3); }, "CADB"},
        {"D", [](GameObject* o) { o->SetAsLastSibling(); }, "CABD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.order);
        GameObject* object = panel->findChild(c.name);
        c.move(object);
        EXPECT_EQ(order(), c.order);
        // The index an object reports must lead back to that object in its parent's list.
        EXPECT_EQ(panel->child(static_cast<std::size_t>(object->siblingIndex())), object);
    }
}

TEST(Layout, ReparentingKeepsActivityInStep) {
    CallLog log; // outlives the App, whose components write to it
    App app(memoryConfig());
    GameObject* hiddenPanel = app.createObject("Hidden");
    hiddenPanel->SetActive(false);
    GameObject* item = app.createObject("Item");
    item->addComponent<Recorder>(log, "item");
    // Moving under an inactive parent disables the component at once, although the item's own
    // active flag is untouched. Moving back enables it again without a second Awake.
    item->setParent(hiddenPanel);
    EXPECT_FALSE(item->activeInHierarchy());
    item->setParent(&app.sceneRoot());
    EXPECT_EQ(log, (CallLog{"item:Awake", "item:OnEnable", "item:OnDisable", "item:OnEnable"}));
    EXPECT_EQ(hiddenPanel->findChild("Item"), nullptr);
    // A reparented object joins the end of its new parent's children.
    EXPECT_EQ(app.sceneRoot().child(app.sceneRoot().childCount() - 1), item);
}

} // namespace
} // namespace engine::testing
