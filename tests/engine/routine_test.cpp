// Routines on the virtual clock: waits, nesting, stopping, and dying with their component.

#include "tests/engine/recorder.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

class Routines : public ::testing::Test {
public:
    CallLog log; // outlives the App, whose components write to it
    App app{memoryConfig()};
    // Initialised from the app, so it must stay declared after it.
    Component* owner = app.createObject("Owner")->addComponent<Component>();

    // "<what>@<frame>"
    void note(const std::string& what) {
        log.push_back(what + "@" + std::to_string(app.frameCount()));
    }
};

TEST_F(Routines, WaitsResumeInTheFrameTheyAreDue) {
    // The lambda captures nothing and takes the fixture as a parameter. The closure is a temporary
    // that dies after this statement, while parameters live on in the coroutine frame.
    owner->StartCoroutine([](Routines& t) -> Routine {
        t.note("begin");
        co_await WaitForSeconds{0.25f};
        t.note("after 0.25 s");
        co_await NextFrame{};
        t.note("next frame");
        co_await WaitForSecondsRealtime{0.2f};
        t.note("after 0.2 s real");
    }(*this));
    // With frames of 0.1 s, the 0.25 s wait is over at 0.3 s, in frame 3. The real-time wait
    // starts in frame 4 and ends 0.2 s later, in frame 6.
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
    // Opened between frames 3 and 4, so the routine notices it at the check in frame 4.
    open = true;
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
    // The inner lambda is passed by value, which keeps a copy in the outer frame for both calls.
    owner->StartCoroutine([](Routines& t, auto inner) -> Routine {
        co_await inner(t, "one");
        co_await inner(t, "two");
        t.note("outer end");
    }(*this, inner));
    runFrames(app, 5, 0.1f);
    // When an inner routine ends, the outer one goes on in the same frame: "one end" and "two
    // begin" both fall in frame 1.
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
    // One step first, so that all three tickers are shown to run before two of them are stopped.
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
    // The text is too long for the usual small-string buffer, so each waiting frame owns a heap
    // block.
    owner->StartCoroutine(waiter(*this, "resumed with a long text that lives on the heap"));
    owner->StartCoroutine(nested(*this, waiter));
    owner->StartCoroutine([](Routines& t) -> Routine {
        co_await NextFrame{};
        t.note("next frame");
    }(*this));
    app.destroy(owner->gameObject());
    app.step(0.1f);
    // Twenty frames make 2 s, well past the 1 s waits, so a routine that survived its component
    // would have written to the log.
    runFrames(app, 20, 0.1f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app.scheduler().pending(), 0u);
}

TEST_F(Routines, RoutineThatStopsItselfEndsAtItsNextWait) {
    RoutineId id = 0;
    // The id is taken by reference because the body runs up to its first wait before
    // StartCoroutine returns. The routine must therefore wait once before it reads the id.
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
    // This sibling is still waiting when the other routine stops them all, so its note must not
    // appear either.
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
        co_return;
    }(*this));
    app.step(0.1f);
    EXPECT_EQ(log, (CallLog{"ran@0"}));
    // The routine finished inside StartCoroutine, and no wake-up may remain to keep the clock
    // busy.
    EXPECT_EQ(app.secondsUntilNextWork(), App::kNothingScheduled);
}

} // namespace
} // namespace engine::testing
