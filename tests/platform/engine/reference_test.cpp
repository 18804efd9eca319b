// References to objects and components read empty once their target has gone, however it went,
// and never before the end of the frame that destroys it.

#include "tests/platform/engine/recorder.h"

#include "platform/engine/ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace engine::testing {
namespace {

/// Something a component implements, as game code refers to it.
class Listener {
public:
    virtual ~Listener() = default;
    virtual void hear() = 0;
};

/// A component behind an interface, which counts what it hears.
class Probe : public Component, public Listener {
public:
    void hear() override { ++heard; }
    int heard = 0;
};

/// The three kinds of reference game code holds to one target.
struct Held {
    Ref<GameObject> object;
    Ref<Probe> component;
    Ref<Listener> listener;
};

class References : public ::testing::Test {
protected:
    CallLog log; // outlives the App, whose components write to it
    App app{memoryConfig()};

    void SetUp() override {
        app.scenes().registerScene("Menu", 0, [](App&) {});
        app.scenes().registerScene("Game", 1, [](App&) {});
    }
    /// A target object with a probe under `parent` (the scene root when null).
    Held makeTarget(GameObject* parent = nullptr) {
        GameObject* object = app.createObject("Target", parent);
        Probe* probe = object->addComponent<Probe>();
        return {object, probe, probe};
    }
};

TEST_F(References, ReadTheirTargetUntilItIsDestroyedAndEmptyAfter) {
    struct Case {
        const char* what;
        // Ends the target that `held` refers to, during a frame or between frames.
        std::function<void(App&, Held&)> end;
        bool objectSurvives;
    };
    const Case cases[] = {
        {"object destroyed", [](App& a, Held& h) { a.destroy(h.object.get()); }, false},
        {"component destroyed", [](App& a, Held& h) { a.destroy(h.component.get()); }, true},
        {"parent destroyed", [](App& a, Held& h) { a.destroy(h.object->parent()); }, false},
        {"object destroyed twice",
         [](App& a, Held& h) {
             a.destroy(h.object.get());
             a.destroy(h.object.get());
         },
         false},
        {"scene loaded", [](App& a, Held&) { a.scenes().LoadScene("Game"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* parent = app.createObject("Parent");
        Held held = makeTarget(parent);
        Held copy = held; // copies share what they learn
        GameObject* object = held.object;
        Probe* probe = held.component;
        runFrames(app, 1);

        // Ended from inside a frame: the target stays readable until the frame is over.
        Recorder* killer = app.createObject("Killer")->addComponent<Recorder>(log, "killer");
        runFrames(app, 1);
        bool readableDuringFrame = false;
        killer->onUpdate = [&] {
            c.end(app, held);
            killer->onUpdate = nullptr;
            readableDuringFrame = held.object == object && held.component == probe &&
                                  held.listener == static_cast<Listener*>(probe);
        };
        runFrames(app, 2); // a scene load happens at the start of the next frame
        EXPECT_TRUE(readableDuringFrame);

        for (const Held* h : {&held, &copy}) {
            EXPECT_EQ(h->component, nullptr);
            EXPECT_FALSE(h->listener);
            EXPECT_EQ(h->listener.get(), nullptr);
            EXPECT_EQ(static_cast<bool>(h->object), c.objectSurvives);
            if (c.objectSurvives) {
                EXPECT_EQ(h->object, object);
                EXPECT_EQ(h->object->getComponent<Probe>(), nullptr);
            }
        }
        // Pointers taken from a reference that has gone empty are null, not stale.
        Probe* fromRef = copy.component;
        Listener* listener = copy.listener;
        EXPECT_EQ(fromRef, nullptr);
        EXPECT_EQ(listener, nullptr);

        app.destroy(app.find("Parent"));
        app.destroy(app.find("Killer"));
        runFrames(app, 1);
    }
}

TEST_F(References, SurvivorsStayReachableAcrossSceneLoadsUntilDestroyed) {
    Held survivor = makeTarget();
    app.DontDestroyOnLoad(survivor.object);
    Held sceneObject = makeTarget();
    for (const char* scene : {"Game", "Menu"}) {
        app.scenes().LoadScene(scene);
        runFrames(app, 1);
        EXPECT_TRUE(survivor.object) << scene;
        EXPECT_TRUE(survivor.listener) << scene;
        EXPECT_FALSE(sceneObject.object) << scene;
    }
    survivor.listener->hear();
    EXPECT_EQ(survivor.component->heard, 1);
    app.destroy(survivor.object.get());
    runFrames(app, 1);
    EXPECT_FALSE(survivor.object);
    EXPECT_FALSE(survivor.component);
}

// Components of one object are torn down one after another and freed together afterwards: one
// torn down already must not be handed out by a reference made in the meantime.
TEST_F(References, MadeToAComponentAlreadyTornDownReadEmpty) {
    GameObject* object = app.createObject("Pair");
    Probe* first = object->addComponent<Probe>();
    Ref<Probe> heldBefore = first;
    struct LateRef : Component {
        std::function<void()> onDestroy;
        void OnDestroy() override { onDestroy(); }
    };
    bool beforeEmpty = false;
    bool madeLateEmpty = false;
    bool objectReadable = false;
    object->addComponent<LateRef>()->onDestroy = [&] {
        beforeEmpty = !heldBefore;
        madeLateEmpty = !Ref<Probe>(first);
        objectReadable = Ref<GameObject>(object) == object; // still being torn down
    };
    runFrames(app, 1);
    app.destroy(object);
    runFrames(app, 1);
    EXPECT_TRUE(beforeEmpty);
    EXPECT_TRUE(madeLateEmpty);
    EXPECT_TRUE(objectReadable);
}

TEST_F(References, OutliveTheirDevice) {
    Held held;
    Ref<GameObject> emptyFromTheStart;
    {
        App phone(memoryConfig("phone"));
        GameObject* object = phone.createObject("Target");
        Probe* probe = object->addComponent<Probe>();
        held = {object, probe, probe};
        phone.step(0.1f);
    }
    EXPECT_FALSE(held.object);
    EXPECT_FALSE(held.component);
    EXPECT_FALSE(held.listener);
    held = Held{}; // letting go after the device is gone frees nothing twice
    EXPECT_FALSE(emptyFromTheStart);
}

TEST_F(References, BehaveLikePointersWhileTheTargetLives) {
    Held a = makeTarget();
    Held b = makeTarget();
    Ref<Probe> none;
    Ref<Probe> assigned = nullptr;
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(none, assigned);
    EXPECT_NE(a.component, b.component);
    EXPECT_EQ(a.component, a.object->getComponent<Probe>());
    EXPECT_TRUE(a.object->getComponent<Probe>() == a.component); // either side

    assigned = a.component;
    Ref<Probe> moved = std::move(assigned);
    EXPECT_EQ(moved, a.component);
    EXPECT_EQ(assigned, nullptr); // NOLINT(bugprone-use-after-move): moved-from is empty
    Ref<Probe>& same = moved;
    moved = same; // assigning a reference to itself keeps the target
    EXPECT_EQ(moved, a.component);
    Ref<Component> widened = moved;
    EXPECT_EQ(widened.get(), static_cast<Component*>(a.component.get()));
    moved.reset();
    EXPECT_EQ(moved, nullptr);
    moved = b.component.get();
    EXPECT_EQ(moved, b.component);
    (*moved).hear();
    moved->hear();
    EXPECT_EQ(b.component->heard, 2);

    // Another target's end leaves these alone.
    app.destroy(a.object.get());
    runFrames(app, 1);
    EXPECT_FALSE(widened);
    EXPECT_EQ(moved, b.component);
    EXPECT_EQ(moved->heard, 2);
}

} // namespace
} // namespace engine::testing
