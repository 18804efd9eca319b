// Named delayed calls of components and the scheduler's ordering of due calls.

#include "tests/platform/engine/recorder.h"

#include "platform/engine/headless/virtual_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace engine::testing {
namespace {

// Schedules named calls on a component, moves the app's time forward by hand and checks the trace
// the calls leave. A scheduled call waits in the app's scheduler until app.step(dt) has brought
// the clock to its due time, and then typically writes its text to the log through note(). The
// order of the entries therefore shows the order of running, and a missing entry shows a cancelled
// call. Tests about ordering make several calls due within one long step; tests about repetition
// use many short ones.
class Invokes : public ::testing::Test {
protected:
    CallLog log; // outlives the App, whose components write to it
    App app{memoryConfig()};
    // Declared after app because its initialiser needs a finished App, and members are built in
    // declaration order.
    Component* owner = app.createObject("Owner")->addComponent<Component>();

    // The text is copied into the closure, because the call runs long after the argument string is
    // gone.
    std::function<void()> note(const std::string& what) {
        return [this, what] { log.push_back(what); };
    }
};

TEST_F(Invokes, CallCancelledByNameBeforeItRunsNeverRuns) {
    owner->Invoke("Hide", 1.f, note("Hide"));
    owner->Invoke("Show", 1.f, note("Show"));
    app.step(0.5f);
    EXPECT_TRUE(owner->IsInvoking("Hide"));
    owner->CancelInvoke("Hide");
    EXPECT_FALSE(owner->IsInvoking("Hide"));
    EXPECT_TRUE(owner->IsInvoking("Show"));
    app.step(0.6f);
    EXPECT_EQ(log, (CallLog{"Show"}));
    EXPECT_FALSE(owner->IsInvoking("Show")) << "a single call is over once it ran";
}

TEST_F(Invokes, CancellingSomeOfManyCallsKeepsExactlyTheOthers) {
    const std::string names[] = {"A", "B", "C", "D", "E", "F", "G"};
    for (const std::string& name : names) {
        owner->Invoke(name, 1.f, note(name));
    }
    // A name may be pending more than once. The single CancelInvoke("B") below has to remove both
    // calls, or "B again" would appear at 2 s within the 3 s step.
    owner->Invoke("B", 2.f, note("B again"));
    for (const char* name : {"C", "A", "G", "B"}) {
        owner->CancelInvoke(name);
    }
    for (const std::string& name : names) {
        EXPECT_EQ(owner->IsInvoking(name), name == "D" || name == "E" || name == "F") << name;
    }
    // Scheduled last but due first, at 0.5 s, so it heads the log; D, E and F share 1 s and keep
    // their scheduling order despite the removals around them.
    owner->Invoke("H", 0.5f, note("H"));
    app.step(3.f);
    EXPECT_EQ(log, (CallLog{"H", "D", "E", "F"}));
    EXPECT_EQ(app.scheduler().pending(), 0u);
}

TEST_F(Invokes, CancelByNameLeavesOtherOwnersAlone) {
    Component* other = app.createObject("Other")->addComponent<Component>();
    owner->Invoke("Tick", 1.f, note("owner"));
    other->Invoke("Tick", 1.f, note("other"));
    owner->CancelInvoke("Tick");
    app.step(1.f);
    EXPECT_EQ(log, (CallLog{"other"}));
}

TEST_F(Invokes, RepeatingCallRunsUntilCancelled) {
    owner->InvokeRepeating("Poll", 0.5f, 1.f, [&] {
        // Rounding to whole tenths absorbs the float error of adding 0.1 repeatedly, so a run at
        // about 0.5 s reads 5.
        log.push_back("Poll@" + std::to_string(std::lround(app.time() * 10)));
    });
    // 26 steps reach 2.6 s and cover the runs at 0.5, 1.5 and 2.5 s. The 20 steps after the cancel
    // reach 4.6 s, past 3.5 and 4.5 s, where further runs would show.
    for (int i = 0; i < 26; ++i) {
        app.step(0.1f);
    }
    EXPECT_TRUE(owner->IsInvoking("Poll"));
    owner->CancelInvoke("Poll");
    for (int i = 0; i < 20; ++i) {
        app.step(0.1f);
    }
    EXPECT_EQ(log, (CallLog{"Poll@5", "Poll@15", "Poll@25"}));
}

TEST_F(Invokes, RepeatingCallCanCancelItself) {
    int runs = 0;
    owner->InvokeRepeating("Three", 0.1f, 0.1f, [&] {
        if (++runs == 3) {
            owner->CancelInvoke("Three");
        }
    });
    runFrames(app, 20, 0.1f);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(owner->IsInvoking("Three"));
}

TEST_F(Invokes, RepeatingCallReplacedFromInsideItselfGivesWayToTheNewCall) {
    // The replacement takes the slot the cancelled call had; the old call must not come back.
    owner->InvokeRepeating("Poll", 0.1f, 0.1f, [&] {
        log.push_back("old");
        owner->CancelInvoke("Poll");
        // The first run of the new call is due 0.1 s after this one, so frame 1 logs "old" and
        // frames 2 to 4 log "new".
        owner->InvokeRepeating("Poll", 0.1f, 0.1f, note("new"));
    });
    runFrames(app, 4, 0.1f);
    EXPECT_EQ(log, (CallLog{"old", "new", "new", "new"}));
}

TEST_F(Invokes, CallsKeepWhatTheyCaptureSmallOrLarge) {
    // A few words fit inside the call; a larger capture lives on the heap. Both run once, intact,
    // and a repeating large one keeps its state from lap to lap.
    const std::array<double, 3> small{1, 2, 3};
    std::array<double, 32> large{};
    large[31] = 7;
    owner->Invoke("Small", 0.1f, [&, small] { log.push_back(std::to_string(small[2])); });
    owner->Invoke("Large", 0.2f, [&, large] { log.push_back(std::to_string(large[31])); });
    // The counter lives in the closure, so it grows only if each lap runs the same stored object:
    // 1 + 7 gives 8, then 2 + 7 gives 9, and the second lap cancels.
    owner->InvokeRepeating("Count", 0.3f, 0.1f, [&, large, laps = 0]() mutable {
        log.push_back(std::to_string(++laps + large[31]));
        if (laps == 2) {
            owner->CancelInvoke("Count");
        }
    });
    runFrames(app, 10, 0.1f);
    EXPECT_EQ(log, (CallLog{"3.000000", "7.000000", "8.000000", "9.000000"}));
}

TEST_F(Invokes, DueCallsRunInDueTimeOrderTiesInSchedulingOrder) {
    owner->Invoke("c", 0.3f, note("c"));
    owner->Invoke("a1", 0.1f, note("a1"));
    owner->Invoke("b", 0.2f, note("b"));
    owner->Invoke("a2", 0.1f, note("a2"));
    owner->Invoke("a3", 0.1f, note("a3"));
    app.step(1.f);
    EXPECT_EQ(log, (CallLog{"a1", "a2", "a3", "b", "c"}));
}

TEST_F(Invokes, CallScheduledByADueCallWaitsForTheNextPass) {
    owner->Invoke("first", 0.1f, [&] {
        log.push_back("first");
        // With no delay this is due at once, at 1 s on the clock, yet it must not join the pass
        // that is already running.
        owner->Invoke("now", 0, note("now"));
    });
    owner->Invoke("second", 0.5f, note("second"));
    app.step(1.f);
    EXPECT_EQ(log, (CallLog{"first", "second"})) << "both were due in this frame";
    app.step(0.01f);
    EXPECT_EQ(log, (CallLog{"first", "second", "now"})) << "the new call waits for the next pass";
}

TEST_F(Invokes, FastRepeatingCallDoesNotHoldBackOthersAlreadyDue) {
    int polls = 0;
    // Catching up on each 0.01 s lap would take about 40 runs before 0.5 s. The test asks for at
    // least one run and leaves open how many a long frame gives.
    owner->InvokeRepeating("Poll", 0.1f, 0.01f, [&] { ++polls; });
    owner->Invoke("Later", 0.5f, note("Later"));
    app.step(1.f);
    EXPECT_EQ(log, (CallLog{"Later"}));
    EXPECT_GE(polls, 1);
}

TEST_F(Invokes, CallsStopWhenTheirComponentDies) {
    owner->Invoke("Once", 1.f, note("Once"));
    owner->InvokeRepeating("Again", 0.5f, 0.5f, note("Again"));
    // The component goes at the end of the next frame. That frame lasts 0.01 s, well short of both
    // delays, so no call falls due before the teardown.
    app.destroy(owner);
    app.step(0.01f);
    runFrames(app, 10, 0.5f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app.scheduler().pending(), 0u);
}

TEST_F(Invokes, CancelAllInvokesLeavesWaitingRoutinesAlone) {
    owner->Invoke("Call", 1.f, note("Call"));
    // The log is passed as a parameter, not captured: captures live in the lambda object, which is
    // gone after this statement, while parameters are kept in the coroutine's own frame until it
    // resumes.
    owner->StartCoroutine([](CallLog& out) -> Routine {
        co_await WaitForSeconds{0.5f};
        out.push_back("resumed");
    }(log));
    owner->CancelInvoke();
    EXPECT_FALSE(owner->IsInvoking("Call"));
    runFrames(app, 10, 0.2f);
    EXPECT_EQ(log, (CallLog{"resumed"}));
}

} // namespace
} // namespace engine::testing
