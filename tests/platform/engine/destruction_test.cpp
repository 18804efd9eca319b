// Destruction is deferred to the end of the frame, so iteration never sees a deleted object.

#include "tests/platform/engine/recorder.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

// Each test lets its objects start, empties the log with take(), then compares the exact order of
// the callbacks that follow.
class Destruction : public ::testing::Test {
protected:
    CallLog log; // outlives the App, whose components write to it
    App app{memoryConfig()};

    // The name serves both as the object's name for app.find() and as the prefix of its log
    // entries, such as "first:Update".
    Recorder* addRecorder(const std::string& name, GameObject* parent = nullptr) {
        return app.createObject(name, parent)->addComponent<Recorder>(log, name);
    }
    // Returns the entries so far and leaves the log empty, so each check sees only what happened
    // since the last take().
    CallLog take() { return std::exchange(log, {}); }
};

TEST_F(Destruction, ComponentDestroyingItselfAndALaterOneDuringUpdate) {
    Recorder* first = addRecorder("first");
    addRecorder("second");
    addRecorder("third");
    runFrames(app, 1);
    // The first object asks for its own destruction while its Update is still running, and for
    // that of the second before its turn. The second therefore gets no Update in this frame, yet
    // the third does. Both are torn down after the updates, in the order of the requests.
    first->onUpdate = [&] {
        app.destroy(first->gameObject());
        app.destroy(app.find("second"));
    };
    take();

    runFrames(app, 2);
    EXPECT_EQ(take(), (CallLog{"first:Update", "third:Update", "first:OnDisable", "first:OnDestroy",
                               "second:OnDisable", "second:OnDestroy", // end of frame 1
                               "third:Update"}));
}

TEST_F(Destruction, ChildrenGoWithTheirParentAndGetNoFurtherUpdate) {
    Recorder* killer = addRecorder("killer");
    Recorder* parent = addRecorder("parent");
    addRecorder("child", parent->gameObject());
    addRecorder("grandchild", app.find("child"));
    runFrames(app, 1);
    killer->onUpdate = [&] {
        killer->onUpdate = nullptr;
        app.destroy(parent->gameObject());
        // A second request for an object already covered by its parent's must not tear it down
        // twice: the log has one OnDestroy for it.
        app.destroy(app.find("grandchild")); // already going with its parent
    };
    take();

    runFrames(app, 2);
    // Teardown goes from the parent downwards, and each object finishes OnDisable and OnDestroy
    // before the next one begins.
    EXPECT_EQ(take(), (CallLog{"killer:Update", "parent:OnDisable", "parent:OnDestroy",
                               "child:OnDisable", "child:OnDestroy", "grandchild:OnDisable",
                               "grandchild:OnDestroy", "killer:Update"}));
    // The lookup covers inactive objects too, so the grandchild is really gone and not just
    // hidden. The one child left in the scene is the killer.
    EXPECT_EQ(app.findIncludingInactive("grandchild"), nullptr);
    EXPECT_EQ(app.sceneRoot().childCount(), 1u);
}

TEST_F(Destruction, DestroyedComponentGetsNoFurtherUpdateInTheSameFrame) {
    Recorder* killer = addRecorder("killer");
    Recorder* victim = addRecorder("victim");
    runFrames(app, 1);
    killer->onUpdate = [&] {
        killer->onUpdate = nullptr;
        // Passing the component and not its object removes just that component, which is why the
        // object can still be found afterwards.
        app.destroy(victim);
    };
    take();

    runFrames(app, 1);
    EXPECT_EQ(take(), (CallLog{"killer:Update", "victim:OnDisable", "victim:OnDestroy"}));
    EXPECT_NE(app.find("victim"), nullptr) << "only the component goes";
    EXPECT_TRUE(app.find("victim")->components().empty());
}

TEST_F(Destruction, OnDestroyMayDestroyAComponentOfAnObjectThatIsGoingToo) {
    // (Destroyed before its first frame, the neighbour never starts.)
    // A component whose OnDestroy asks for a neighbour's destruction must not leave a dangling
    // request behind when the neighbour goes with the object anyway.
    struct DestroysNeighbour : Component {
        Component* neighbour = nullptr;
        void OnDestroy() override { app().destroy(neighbour); }
    };
    GameObject* object = app.createObject("Pair");
    auto* first = object->addComponent<DestroysNeighbour>();
    // The neighbour is added second, so it is still waiting for its own teardown when the first
    // component's OnDestroy asks for its destruction.
    first->neighbour = object->addComponent<Recorder>(log, "neighbour");
    app.destroy(object);
    // The second frame matters: a request left over from the first would then reach a component
    // that no longer exists.
    runFrames(app, 2);
    EXPECT_EQ(take(), (CallLog{"neighbour:Awake", "neighbour:OnEnable", "neighbour:OnDisable",
                               "neighbour:OnDestroy"}));
}

TEST_F(Destruction, ObjectSpawnedInOnDestroyOfADyingTreeIsTornDownToo) {
    struct SpawnsChild : Component {
        CallLog* log = nullptr;
        void OnDestroy() override {
            // The child is created while its parent is already being torn down. It gets Awake and
            // OnEnable at once, but goes before any frame could start it, so no Start is logged.
            gameObject()->createChild("Spawned")->addComponent<Recorder>(*log, "spawned");
        }
    };
    GameObject* object = app.createObject("Dying");
    object->addComponent<SpawnsChild>()->log = &log;
    app.destroy(object);
    runFrames(app, 2);
    EXPECT_EQ(take(), (CallLog{"spawned:Awake", "spawned:OnEnable", "spawned:OnDisable",
                               "spawned:OnDestroy"}));
    // Counts across the whole app, so a component that had slipped out of the dying tree would
    // show up here.
    EXPECT_TRUE(app.liveComponents().empty());
}

TEST_F(Destruction, SceneObjectsGoWhenTheAppCloses) {
    {
        // The inner block closes this app before the log is read. OnDisable and OnDestroy come
        // from its destructor, without another frame being stepped.
        App closing(memoryConfig());
        closing.createObject("A")->addComponent<Recorder>(log, "a");
        closing.step(0.1f);
    }
    EXPECT_EQ(take(), (CallLog{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:OnDisable",
                               "a:OnDestroy"}));
}

} // namespace
} // namespace engine::testing
