// Scene loads with survivors, and several Apps in one process.

#include "tests/platform/engine/recorder.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

// Checks what a scene load destroys, keeps and starts, and that two Apps in one process share no
// state. The fixture registers two scenes whose builders each add one root with a recording
// component, so a load shows up in the log as a sequence of life-cycle events. A requested load is
// carried out by the next step, so each LoadScene is followed by one before results are read. The
// TwoApps tests build their own Apps and step them in turn.
class Scenes : public ::testing::Test {
protected:
    CallLog log; // outlives the App, whose components write to it
    App app{memoryConfig()};

    void SetUp() override {
        for (const auto& [name, index] : {std::pair{"Login", 1}, std::pair{"MenuScene", 2}}) {
            // The init capture gives each builder its own string, so it can run at any later load
            // without relying on the loop's bindings.
            app.scenes().registerScene(name, index, [this, name = std::string(name)](App& a) {
                a.createObject(name + "Root")->addComponent<Recorder>(log, name);
            });
        }
    }
    // Hands over the events so far and leaves the log empty, so the next comparison sees only what
    // happened since.
    CallLog take() { return std::exchange(log, {}); }
};

TEST_F(Scenes, SurvivorsOutliveTwoLoadsByNameAndByIndex) {
    app.scenes().LoadScene("Login");
    app.step(0.1f);
    // Created after the step, so its Start is still due. That is why "manager:Start" appears once,
    // in the first load below, and not in the second.
    GameObject* manager = app.createObject("Manager");
    manager->addComponent<Recorder>(log, "manager");
    GameObject* managed = manager->createChild("Child");
    app.DontDestroyOnLoad(managed); // moves its whole root
    take();

    app.scenes().LoadScene(2);
    app.step(0.1f);
    EXPECT_EQ(app.scenes().activeSceneName(), "MenuScene");
    app.scenes().LoadScene("Login");
    app.step(0.1f);

    // The old scene is disabled and destroyed before the new one wakes. The manager gets no
    // OnDisable or OnDestroy, and its Update comes before that of the scene's object.
    EXPECT_EQ(take(), (CallLog{"Login:OnDisable", "Login:OnDestroy", "MenuScene:Awake",
                               "MenuScene:OnEnable", "manager:Start", "MenuScene:Start",
                               "manager:Update", "MenuScene:Update", // first load
                               "MenuScene:OnDisable", "MenuScene:OnDestroy", "Login:Awake",
                               "Login:OnEnable", "Login:Start", "manager:Update",
                               "Login:Update"})); // second load
    EXPECT_EQ(app.find("Manager"), manager);
    EXPECT_EQ(app.find("Child"), managed);
    EXPECT_NE(app.find("LoginRoot"), nullptr);
    EXPECT_EQ(app.find("MenuSceneRoot"), nullptr);
    EXPECT_EQ(app.scenes().activeSceneIndex(), 1);
    EXPECT_EQ(app.scenes().loadCount(), 3);
}

TEST_F(Scenes, UnknownSceneIsLoggedAndIgnored) {
    app.scenes().LoadScene("Login");
    app.step(0.1f);
    {
        // Held around the two failing loads because they happen outside a frame; their errors are
        // looked up in this App's console below.
        App::Scope scope(app);
        app.scenes().LoadScene("Nowhere");
        app.scenes().LoadScene(42);
    }
    EXPECT_FALSE(app.scenes().loadPending());
    // A load that had been queued in spite of the error would take effect here and change the
    // active scene.
    app.step(0.1f);
    EXPECT_EQ(app.scenes().activeSceneName(), "Login");
    EXPECT_TRUE(app.console().contains("Nowhere", LogLevel::Error));
    EXPECT_TRUE(app.console().contains("42", LogLevel::Error));
}

TEST_F(Scenes, FindSkipsInactiveAndDyingObjectsAndPrefersTheScene) {
    GameObject* survivor = app.createObject("Shared");
    app.DontDestroyOnLoad(survivor);
    GameObject* inScene = app.createObject("Shared");
    GameObject* hiddenParent = app.createObject("Hidden");
    hiddenParent->SetActive(false);
    // "Deep" is not switched off itself; only its parent is, and that is enough to hide it from
    // find().
    hiddenParent->createChild("Deep");
    EXPECT_EQ(app.find("Shared"), inScene);
    EXPECT_EQ(app.find("Deep"), nullptr);
    EXPECT_NE(app.findIncludingInactive("Deep"), nullptr);
    // No step follows, so the object is only marked for destruction, yet find() must already pass
    // over it and fall back to the survivor.
    app.destroy(inScene);
    EXPECT_EQ(app.find("Shared"), survivor);
}

// A game class reached through the device whose frame runs.
struct Counter {
    int frames = 0;
};

struct CountsFrames : Component {
    // Must be set before the first step, as Update() uses it without a check.
    std::vector<std::string>* seen = nullptr;
    void Update() override {
        // Everything goes through App::current(), so the counter and the name come from the App
        // whose frame is running, not from one stored here.
        ++App::current().singleton<Counter>().frames;
        seen->push_back(App::current().config().deviceName);
        App::current().setInstance(this);
    }
};

TEST(TwoApps, KeepSeparateSingletonsInstancesAndSettings) {
    App first(memoryConfig("first"));
    App second(memoryConfig("second"));
    std::vector<std::string> seen;
    auto* a = first.createObject("A")->addComponent<CountsFrames>();
    auto* b = second.createObject("B")->addComponent<CountsFrames>();
    a->seen = b->seen = &seen;
    first.settings().setInt("Coins", 10);
    second.settings().setInt("Coins", 20);

    for (int i = 0; i < 3; ++i) {
        first.step(0.1f);
        second.step(0.1f);
    }
    // One more step for the second App alone makes the counts differ, 3 and 4; a shared counter
    // would hold 7 for both.
    second.step(0.1f);

    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "first", "second", "first",
                                              "second", "second"}));
    EXPECT_EQ(first.singleton<Counter>().frames, 3);
    EXPECT_EQ(second.singleton<Counter>().frames, 4);
    EXPECT_EQ(first.instance<CountsFrames>(), a);
    EXPECT_EQ(second.instance<CountsFrames>(), b);
    EXPECT_EQ(first.settings().getInt("Coins"), 10);
    EXPECT_EQ(second.settings().getInt("Coins"), 20);
    EXPECT_EQ(App::currentOrNull(), nullptr) << "no App stays current after its frame";

    // Only the second App's instance goes. The first registered the same type and must keep its
    // own.
    second.destroy(b->gameObject());
    second.step(0.1f);
    EXPECT_EQ(second.instance<CountsFrames>(), nullptr) << "an instance is forgotten when it dies";
    EXPECT_EQ(first.instance<CountsFrames>(), a);
}

TEST(TwoApps, SingletonsAreDestroyedWithTheirAppInReverseOrder) {
    // Static because a local class cannot use an automatic variable of its enclosing function. It
    // keeps its contents between runs in one process, hence the clear() below.
    static std::vector<std::string> destroyed;
    struct First {
        ~First() { destroyed.push_back("first"); }
    };
    struct Second {
        ~Second() { destroyed.push_back("second"); }
    };
    destroyed.clear();
    {
        App app(memoryConfig());
        // The first request creates the object, so the order of these two calls fixes the order of
        // destruction.
        app.singleton<First>();
        app.singleton<Second>();
        EXPECT_EQ(&app.singleton<First>(), &app.singleton<First>());
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"second", "first"}));
}

} // namespace
} // namespace engine::testing
