// Order of the component callbacks, for objects built before, during and in batches of frames.

#include "tests/platform/engine/recorder.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

// Drives objects through creation, activation, frames and destruction while Recorder components
// write each callback to one shared log. Each test then takes the log in portions with take(),
// which also empties it, so an expected list covers just the steps since the previous one. Awake,
// OnEnable, OnDisable and the pause callbacks arrive inside the call that causes them, unless a
// build batch holds waking back. Start and Update come from app.step(), with waiting Starts before
// the Updates, and destruction is completed at the end of a frame.
class Lifecycle : public ::testing::Test {
protected:
    CallLog log; // outlives the App, whose components write to it
    App app{memoryConfig()};

    // On an active object outside a batch, Awake and OnEnable are already in the log when this
    // returns.
    Recorder* addRecorder(GameObject* object, const std::string& name) {
        return object->addComponent<Recorder>(log, name);
    }
    // The log from here on.
    CallLog take() { return std::exchange(log, {}); }
};

TEST_F(Lifecycle, FullLifeOfAComponent) {
    GameObject* object = app.createObject("A");
    addRecorder(object, "a");
    EXPECT_EQ(take(), (CallLog{"a:Awake", "a:OnEnable"}));

    runFrames(app, 2);
    EXPECT_EQ(take(), (CallLog{"a:Start", "a:Update", "a:Update"}));

    app.setPaused(true);
    app.setPaused(false);
    EXPECT_EQ(take(), (CallLog{"a:Pause(true)", "a:Pause(false)"}));

    // The frame spent inactive logs no Update, and coming back brings OnEnable without a second
    // Awake or Start.
    object->SetActive(false);
    runFrames(app, 1);
    object->SetActive(true);
    runFrames(app, 1);
    EXPECT_EQ(take(), (CallLog{"a:OnDisable", "a:OnEnable", "a:Update"}));

    app.destroy(object);
    EXPECT_TRUE(take().empty()) << "destruction waits for the end of the frame";
    // An object marked for destruction before the frame gets no further Update in it, just the two
    // closing callbacks.
    runFrames(app, 1);
    EXPECT_EQ(take(), (CallLog{"a:OnDisable", "a:OnDestroy"}));
    EXPECT_EQ(app.find("A"), nullptr);
}

TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsNextFrameBeforeItsUpdate) {
    Recorder* spawner = addRecorder(app.createObject("Spawner"), "s");
    runFrames(app, 1);
    spawner->onUpdate = [&] {
        // Cleared first so that one frame spawns one object. Recorder::Update runs a copy of the
        // hook, so the closure being executed survives this.
        spawner->onUpdate = nullptr;
        addRecorder(app.createObject("Late"), "late");
    };
    take();

    // The newcomer wakes in the middle of frame 1 but gets no Update there. In frame 2 its Start
    // comes ahead of the spawner's Update, although the spawner is older.
    runFrames(app, 2);
    EXPECT_EQ(take(), (CallLog{"s:Update", "late:Awake", "late:OnEnable",  // frame 1
                               "late:Start", "s:Update", "late:Update"})); // frame 2
}

TEST_F(Lifecycle, ObjectActivatedDuringUpdateStartsNextFrame) {
    // Created before the opener on purpose: once active, its Update runs ahead of the opener's, so
    // the order follows creation and not activation.
    GameObject* hidden = app.createObject("Hidden");
    hidden->SetActive(false);
    addRecorder(hidden, "h");
    Recorder* opener = addRecorder(app.createObject("Opener"), "o");
    EXPECT_EQ(take(), (CallLog{"o:Awake", "o:OnEnable"})) << "no Awake on an inactive object";

    runFrames(app, 3);
    EXPECT_EQ(take(), (CallLog{"o:Start", "o:Update", "o:Update", "o:Update"}));

    opener->onUpdate = [&] {
        opener->onUpdate = nullptr;
        hidden->SetActive(true);
    };
    runFrames(app, 2);
    EXPECT_EQ(take(), (CallLog{"o:Update", "h:Awake", "h:OnEnable",  // frame 1
                               "h:Start", "h:Update", "o:Update"})); // frame 2, in creation order
}

TEST_F(Lifecycle, ComponentsUnderAnInactiveParentWakeWhenTheParentIsActivated) {
    GameObject* parent = app.createObject("Parent");
    parent->SetActive(false);
    GameObject* child = parent->createChild("Child");
    addRecorder(child, "child");
    GameObject* ownInactive = parent->createChild("OwnInactive");
    // Switched off in its own right, on top of the inactive parent, so activating the parent alone
    // does not make it active.
    ownInactive->SetActive(false);
    addRecorder(ownInactive, "off");
    runFrames(app, 2);
    EXPECT_TRUE(take().empty());

    parent->SetActive(true);
    runFrames(app, 1);
    EXPECT_EQ(take(), (CallLog{"child:Awake", "child:OnEnable", "child:Start", "child:Update"}))
        << "an object inactive by itself stays asleep";
}

TEST_F(Lifecycle, DisabledComponentWakesButNeitherEnablesNorStarts) {
    GameObject* object = app.createObject("A");
    // Switched off before the component is added; otherwise addComponent would call Awake and
    // OnEnable before setEnabled(false) could act.
    object->SetActive(false);
    Recorder* recorder = addRecorder(object, "a");
    recorder->setEnabled(false);
    object->SetActive(true);
    runFrames(app, 2);
    EXPECT_EQ(take(), (CallLog{"a:Awake"}));

    recorder->setEnabled(true);
    runFrames(app, 1);
    EXPECT_EQ(take(), (CallLog{"a:OnEnable", "a:Start", "a:Update"}));

    recorder->setEnabled(false);
    runFrames(app, 1);
    recorder->setEnabled(true);
    EXPECT_EQ(take(), (CallLog{"a:OnDisable", "a:OnEnable"})) << "Start runs only once";
}

TEST_F(Lifecycle, BuildBatchWakesTheSceneOnlyAfterTheWholeTreeExists) {
    std::vector<bool> sawSibling;
    struct LooksForSibling : Component {
        std::vector<bool>* seen = nullptr;
        // Finds "Last", the final object of the batch, only if waking was held back until the
        // whole tree was built.
        void Awake() override { seen->push_back(app().find("Last") != nullptr); }
    };
    {
        // Waking happens when this object goes out of scope, which is why the block has braces of
        // its own.
        App::BuildBatch batch(app);
        GameObject* root = app.createObject("Root");
        addRecorder(root, "root");
        // The field can be set after addComponent returns because the batch delays Awake; outside
        // one, Awake would run first and use a null pointer.
        root->addComponent<LooksForSibling>()->seen = &sawSibling;
        GameObject* child = root->createChild("Child");
        addRecorder(child, "child");
        Recorder* off = addRecorder(child, "off");
        off->setEnabled(false);
        // Switched off and on again before the batch ends: still woken once, in its place.
        child->SetActive(false);
        child->SetActive(true);
        addRecorder(app.createObject("Last"), "last");
        EXPECT_TRUE(log.empty()) << "nothing wakes while the batch is open";
    }
    EXPECT_EQ(take(), (CallLog{"root:Awake", "root:OnEnable", "child:Awake", "child:OnEnable",
                               "off:Awake", "last:Awake", "last:OnEnable"}));
    EXPECT_EQ(sawSibling, std::vector<bool>{true});

    // Each Start of the batch runs before the first Update, so no component sees an Update while
    // another still waits to start.
    runFrames(app, 1);
    EXPECT_EQ(take(), (CallLog{"root:Start", "child:Start", "last:Start", "root:Update",
                               "child:Update", "last:Update"}));

    // A later batch holds back the components of the first one again.
    GameObject* last = app.find("Last");
    {
        App::BuildBatch batch(app);
        // Switching off takes effect inside the batch, and OnDisable is logged at once. Switching
        // on waits for the end, and brings OnEnable alone because the component has been awake
        // before.
        last->SetActive(false);
        last->SetActive(true);
        EXPECT_EQ(take(), (CallLog{"last:OnDisable"}));
    }
    EXPECT_EQ(take(), (CallLog{"last:OnEnable"}));
}

TEST_F(Lifecycle, PauseReachesAwakeComponentsOnly) {
    addRecorder(app.createObject("Awake"), "awake");
    GameObject* asleep = app.createObject("Asleep");
    asleep->SetActive(false);
    addRecorder(asleep, "asleep");
    take();
    app.setPaused(true);
    EXPECT_EQ(take(), (CallLog{"awake:Pause(true)"}));
}

} // namespace
} // namespace engine::testing
