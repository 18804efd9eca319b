// Routines on the virtual clock: waits, nesting, stopping, and dying with their component.

#include "tests/platform/engine/recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine::testing {
namespace {

// Drives coroutines attached to components one frame at a time and compares a log of what they did
// with the exact order expected. The fixture tests start routines on a component; a body runs at
// once up to its first wait, so a note made before that wait carries frame 0. Stepping the App
// moves the virtual clock and resumes what is due, and note() stamps its entry with the frame
// count, so timing can be compared as plain strings. The last test logs from destructors instead,
// to show when suspended frames are destroyed.
class Routines : public ::testing::Test {
public:
    CallLog log; // outlives the App, whose components write to it
    App app{memoryConfig()};
    Component* owner = app.createObject("Owner")->addComponent<Component>();

    // "<what>@<frame>"
    void note(const std::string& what) {
        log.push_back(what + "@" + std::to_string(app.frameCount()));
    }
};

TEST_F(Routines, WaitsResumeInTheFrameTheyAreDue) {
    // The lambda captures nothing and takes the fixture as a parameter. Parameters are kept in the
    // coroutine frame, while captures would stay in this temporary closure, which is gone by the
    // time the routine resumes.
    owner->StartCoroutine([](Routines& t) -> Routine {
        t.note("begin");
        co_await WaitForSeconds{0.25f};
        t.note("after 0.25 s");
        co_await NextFrame{};
        t.note("next frame");
        co_await WaitForSecondsRealtime{0.2f};
        t.note("after 0.2 s real");
    }(*this));
    // At 0.1 s a frame, 0.25 s is first reached in frame 3 (0.3 s). The real-time wait starts in
    // frame 4 and ends 0.2 s later in frame 6, so it follows the virtual clock too.
    runFrames(app, 8, 0.1f);
    EXPECT_EQ(log, (CallLog{"begin@0", "after 0.25 s@3", "next frame@4", "after 0.2 s real@6"}));
}

TEST_F(Routines, WaitUntilChecksOncePerFrame) {
    int checks = 0;
    bool open = false;
    owner->StartCoroutine([](Routines& t, int& checks, bool& open) -> Routine {
        co_await WaitUntil{[&] {
            ++checks;
            return open;
        }};
        t.note("open");
    }(*this, checks, open));
    runFrames(app, 3);
    open = true;
    // Frames 5 and 6 run after the condition has held, so a predicate still being polled would
    // push the count above 5.
    runFrames(app, 3);
    EXPECT_EQ(log, (CallLog{"open@4"}));
    EXPECT_EQ(checks, 5) << "once when started, then once in each of frames 1 to 4";
}

TEST_F(Routines, NestedRoutinesRunToTheirEndInsideTheOuterOne) {
    auto inner = [](Routines& t, std::string name) -> Routine {
        t.note(name + " begin");
        co_await WaitForSeconds{0.1f};
        t.note(name + " end");
    };
    owner->StartCoroutine([](Routines& t, auto inner) -> Routine {
        // The outer routine goes on in the same frame in which the inner one ends, which is why
        // "two begin" shares frame 1 with "one end" and no frame is lost between them.
        co_await inner(t, "one");
        co_await inner(t, "two");
        t.note("outer end");
    }(*this, inner));
    runFrames(app, 5, 0.1f);
    EXPECT_EQ(log,
              (CallLog{"one begin@0", "one end@1", "two begin@1", "two end@2", "outer end@2"}));
}

TEST_F(Routines, StopAllCoroutinesStopsEveryRoutineOfTheComponentOnly) {
    Component* other = app.createObject("Other")->addComponent<Component>();
    auto ticker = [](Routines& t, std::string name) -> Routine {
        for (;;) {
            co_await WaitForSeconds{0.1f};
            t.note(name);
        }
    };
    owner->StartCoroutine(ticker(*this, "a"));
    owner->StartCoroutine(ticker(*this, "b"));
    other->StartCoroutine(ticker(*this, "c"));
    // One tick before the stop shows that all three routines were running; afterwards only "c" may
    // add entries.
    app.step(0.1f);
    owner->StopAllCoroutines();
    runFrames(app, 2, 0.1f);
    EXPECT_EQ(log, (CallLog{"a@1", "b@1", "c@1", "c@2", "c@3"}));
}

TEST_F(Routines, RoutineWhoseComponentDiesWhileItWaitsNeverResumes) {
    // The frames hold a string so that a leaked frame shows under the leak checker.
    auto waiter = [](Routines& t, std::string text) -> Routine {
        co_await WaitForSeconds{1.f};
        t.note(text);
    };
    auto nested = [](Routines& t, auto waiter) -> Routine {
        co_await waiter(t, "nested resumed with a long text that lives on the heap");
        t.note("outer resumed");
    };
    owner->StartCoroutine(waiter(*this, "resumed with a long text that lives on the heap"));
    owner->StartCoroutine(nested(*this, waiter));
    // This wait is due in the very frame that follows the destroy, so it checks that a dying
    // component's routines are not resumed even once more.
    owner->StartCoroutine([](Routines& t) -> Routine {
        co_await NextFrame{};
        t.note("next frame");
    }(*this));
    app.destroy(owner->gameObject());
    app.step(0.1f);
    // Together with the step above this makes 2.1 s, well past the 1 s waits, so a routine that
    // was still scheduled would have shown itself.
    runFrames(app, 20, 0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app.scheduler().pending(), 0u);
}

TEST_F(Routines, RoutineThatStopsItselfEndsAtItsNextWait) {
    RoutineId id = 0;
    // The id is taken by reference because StartCoroutine returns it only after the body has
    // reached its first wait. The body must therefore not read it before then, when it is still 0.
    id = owner->StartCoroutine([](Routines& t, Component* self, RoutineId& id) -> Routine {
        co_await NextFrame{};
        t.note("before stop");
        self->StopCoroutine(id);
        t.note("runs on until its next wait");
        co_await NextFrame{};
        t.note("never");
    }(*this, owner, id));
    runFrames(app, 4);
    EXPECT_EQ(log, (CallLog{"before stop@1", "runs on until its next wait@1"}));
}

TEST_F(Routines, RoutineThatStopsAllRoutinesOfItsComponent) {
    owner->StartCoroutine([](Routines& t) -> Routine {
        co_await WaitForSeconds{0.5f};
        t.note("sibling");
    }(*this));
    owner->StartCoroutine([](Routines& t, Component* self) -> Routine {
        co_await NextFrame{};
        self->StopAllCoroutines();
        co_await NextFrame{};
        t.note("never");
    }(*this, owner));
    runFrames(app, 60);
    EXPECT_TRUE(log.empty());
}

TEST_F(Routines, RoutineThatEndsAtOnceLeavesNothingBehind) {
    owner->StartCoroutine([](Routines& t) -> Routine {
        t.note("ran");
        // Without a co_await, this co_return is what makes the lambda a coroutine at all.
        co_return;
    }(*this));
    app.step(0.1f);
    EXPECT_EQ(log, (CallLog{"ran@0"}));
    EXPECT_EQ(app.secondsUntilNextWork(), App::kNothingScheduled);
}

/// Starts two routines that wait for ever, each noting when its frame is destroyed.
class Looper : public Component {
public:
    Looper(CallLog& log, std::string name) : log_(log), name_(std::move(name)) {}
    // Starting the routines here means that a Looper added during shutdown has two suspended
    // frames as well, which must then be destroyed with it.
    void Awake() override {
        for (const char* which : {".1", ".2"}) {
            StartCoroutine(loop(log_, name_ + which));
        }
    }
    void OnDestroy() override {
        log_.push_back(name_ + ":OnDestroy");
        if (onDestroy) {
            onDestroy();
        }
    }
    std::function<void()> onDestroy;

private:
    // Lives as a local in a suspended frame. The loop around it has no exit, so its destructor
    // runs only when the frame itself is destroyed.
    struct Ending {
        CallLog& log;
        std::string name;
        ~Ending() { log.push_back(name + " ends"); }
    };
    // Static, with the name passed by value, so that the frame does not depend on the component
    // and can still log its end during teardown. The log must outlive both.
    static Routine loop(CallLog& log, std::string name) {
        Ending ending{log, std::move(name)};
        for (;;) {
            co_await WaitForSeconds{1.f};
        }
    }
    CallLog& log_;
    std::string name_;
};

// Routines go with their components, parents before children and siblings in their order; a
// component built while the device closes is torn down too, its routines with it.
TEST(RoutineEnds, FollowTheTreeWhenTheSceneGoesOrTheDeviceCloses) {
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "device closes" : "scene loaded");
        CallLog log;
        CallLog seen;
        {
            App app{memoryConfig()};
            app.scenes().registerScene("Next", 0, [](App&) {});
            GameObject* survivor = app.createObject("S");
            app.DontDestroyOnLoad(survivor);
            // Runs from the survivor's OnDestroy, in both passes while the App is closing, and
            // adds a new object to a tree that is already being torn down.
            survivor->addComponent<Looper>(log, "s")->onDestroy = [&app, &log] {
                app.createObject("Late")->addComponent<Looper>(log, "late");
            };
            for (const char* name : {"a", "b", "c"}) {
                GameObject* o = app.createObject(name);
                o->addComponent<Looper>(log, name);
                if (std::string(name) == "b") {
                    o->createChild("b1")->addComponent<Looper>(log, "b1");
                }
            }
            app.step(0.1f);
            if (!closing) {
                app.scenes().LoadScene("Next");
                app.step(0.1f);
                // Copied before the App closes, since closing adds the entries of "s" and "late"
                // to the log in this pass too.
                seen = log;
            }
        }
        if (closing) {
            seen = log;
        }
        CallLog expected{"a:OnDestroy", "a.1 ends",    "a.2 ends",     "b:OnDestroy",
                         "b.1 ends",    "b.2 ends",    "b1:OnDestroy", "b1.1 ends",
                         "b1.2 ends",   "c:OnDestroy", "c.1 ends",     "c.2 ends"};
        if (closing) {
            // "s" was created first but goes after the whole scene, because survivors are torn
            // down last; "late" exists only once "s" is being destroyed.
            expected.insert(expected.end(), {"s:OnDestroy", "s.1 ends", "s.2 ends",
                                             "late:OnDestroy", "late.1 ends", "late.2 ends"});
        }
        EXPECT_EQ(seen, expected);
    }
}

} // namespace
} // namespace engine::testing
