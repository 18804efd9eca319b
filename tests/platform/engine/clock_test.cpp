// Time scale and the virtual clock: what freezes at scale 0, and when fast-forward may jump.

#include "tests/platform/engine/recorder.h"

#include "platform/engine/frame_pacing.h"
#include "platform/engine/headless/virtual_clock.h"
#include "platform/engine/ui/animator.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace engine::testing {
namespace {

// The fixture has one app, driven either directly with app.step() or through the clock in frames
// of 0.1 s. The owner is a plain component that calls, coroutines and tweens are attached to.
class Clock : public ::testing::Test {
protected:
    CallLog log; // outlives the App, whose components write to it
    App app{memoryConfig()};
    Component* owner = app.createObject("Owner")->addComponent<Component>();
    VirtualClock clock{{&app}, 0.1f};

    // This frame counts in the tests' totals: each test begins with app.time() at 0.1 and
    // frameCount() at 1.
    void SetUp() override { app.step(0.1f); } // the owner starts
};

TEST_F(Clock, TimeScaleZeroFreezesScaledTimeCallsAndTweensButNotRealtimeWaits) {
    float tweened = -1;
    owner->Invoke("Scaled", 0.2f, [&] { log.push_back("scaled call"); });
    app.tweens().start(owner, 0, 1, 1, [&](float v) { tweened = v; });
    // The log is passed as a parameter and not captured. Captures live in the lambda object, which
    // is gone once this statement ends, while parameters are kept in the coroutine's own frame.
    owner->StartCoroutine([](CallLog& out) -> Routine {
        co_await WaitForSeconds{0.2f};
        out.push_back("scaled wait");
    }(log));
    owner->StartCoroutine([](CallLog& out) -> Routine {
        co_await WaitForSecondsRealtime{0.2f};
        out.push_back("realtime wait");
    }(log));
    // One frame at normal speed gets the tween moving, so frozenAt is a real value and not the
    // initial -1. The scaled call and wait then have 0.1 s left.
    app.step(0.1f);
    const float frozenAt = tweened;
    app.timeScale = 0;

    // Ten frames at scale 0 move only unscaled time: 0.1 + 0.1 + 1.0 = 1.2, while scaled time
    // stays at 0.2.
    clock.advance(1.f);
    EXPECT_EQ(log, (CallLog{"realtime wait"}));
    EXPECT_FLOAT_EQ(app.time(), 0.2f);
    EXPECT_FLOAT_EQ(app.unscaledTime(), 1.2f);
    EXPECT_EQ(app.deltaTime(), 0.f);
    EXPECT_EQ(tweened, frozenAt);

    app.timeScale = 1;
    clock.advance(0.2f);
    EXPECT_EQ(log, (CallLog{"realtime wait", "scaled call", "scaled wait"}));
    EXPECT_GT(tweened, frozenAt);
}

// The second app missed the step in SetUp, so it has 4 frames of 0.25 s where the first has 1 + 4.
// The new clock counts from 0, whatever time its apps have already seen.
TEST_F(Clock, FixedStepsAdvanceEveryAppTogether) {
    App second(memoryConfig("second"));
    VirtualClock both({&app, &second}, 0.25f);
    both.advance(1.f);
    EXPECT_EQ(app.frameCount(), 1 + 4);
    EXPECT_EQ(second.frameCount(), 4);
    EXPECT_DOUBLE_EQ(both.now(), 1.0);
    EXPECT_FLOAT_EQ(app.time(), 1.1f);
    EXPECT_FLOAT_EQ(second.time(), 1.f);
}

// The expected step is delay / timeScale, held between one frame (0.1) and maxJump (1). So 0.3 s
// at half speed gives 0.6, 5 s is cut to 1 and 0.01 s is raised to 0.1.
TEST_F(Clock, FastForwardJumpsToTheNextDueCall) {
    struct Case {
        const char* what;
        float delay;
        float timeScale;
        float expectedStep;
    };
    const Case cases[] = {
        {"a call in 0.7 s", 0.7f, 1, 0.7f},
        {"a call beyond the longest jump", 5.f, 1, 1.f},
        {"at half speed a call takes twice as long", 0.3f, 0.5f, 0.6f},
        {"a call closer than one frame", 0.01f, 1, 0.1f},
    };
    clock.fastForward = true;
    clock.maxJump = 1.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.timeScale = c.timeScale;
        bool ran = false;
        owner->Invoke("Due", c.delay, [&] { ran = true; });
        const float stepped = clock.step();
        EXPECT_NEAR(stepped, c.expectedStep, 1e-5f);
        // True when the call falls due within the longest jump. Only the 5 s case is expected not
        // to run.
        EXPECT_EQ(ran, c.delay * (1 / c.timeScale) <= 1.f);
        // The 5 s call is still waiting after its step and would otherwise shorten jumps in the
        // later cases.
        owner->CancelInvoke("Due");
    }
}

// Delays go from 0.1 to 0.308 s in 17 sizes, so rounding errors pile up in the float time. A jump
// that ended a hair before the due time would leave the call for the next frame, and the count
// would fall behind at once.
TEST_F(Clock, FastForwardLandsOnTheDueCallAfterManyOddSteps) {
    clock.fastForward = true;
    int ran = 0;
    for (int i = 0; i < 200; ++i) {
        const float delay = 0.1f + 0.013f * static_cast<float>(i % 17);
        const int before = app.frameCount();
        owner->Invoke("Odd", delay, [&] { ++ran; });
        clock.step();
        ASSERT_EQ(ran, i + 1) << "call " << i << " after " << delay
                              << " s missed its jump at frame " << before;
    }
}

TEST_F(Clock, FastForwardTakesNormalFramesWhileSomethingAnimates) {
    clock.fastForward = true;
    // This call gives fast-forward something distant to jump towards, so a step of 0.1 can only
    // come from the animation holding it back.
    owner->Invoke("Far", 3.f, [] {});

    auto* animator = app.createObject("Dice")->addComponent<Animator>();
    animator->addClip({"Roll", 0.5f, false, {}, [&] { log.push_back("rolled"); }});
    animator->Play("Roll");
    app.step(0.1f);
    EXPECT_NEAR(clock.step(), 0.1f, 1e-6f) << "an animator that plays holds normal frames";
    // The clip doesn't loop, and its callback fills the log when it is done. By then about 0.5 s
    // of the 3 s have passed, so the next jump is cut to the longest one, 1 s.
    clock.runUntil([&] { return !log.empty(); }, 2.f);
    EXPECT_NEAR(clock.step(), 1.f, 1e-6f) << "once it stopped, jumps are allowed again";

    app.tweens().start(owner, 0, 1, 0.3f, [](float) {});
    EXPECT_NEAR(clock.step(), 0.1f, 1e-6f) << "a running tween holds normal frames";
}

TEST_F(Clock, FastForwardIsNotHeldBackByAHiddenComponent) {
    // A panel built and hidden at once (a popup) never starts; it must not force frames.
    GameObject* popup = app.createObject("Popup");
    popup->addComponent<Component>();
    popup->SetActive(false);
    clock.fastForward = true;
    owner->Invoke("Far", 0.8f, [] {});
    // If the component still waiting to start counted as work, this step would be 0.1 and not the
    // full 0.8.
    EXPECT_NEAR(clock.step(), 0.8f, 1e-6f);
}

TEST_F(Clock, NothingScheduledMeansNoWorkAhead) {
    app.step(0.1f);
    EXPECT_EQ(app.secondsUntilNextWork(), App::kNothingScheduled);
    // The condition stays false, so the coroutine never finishes and has to be asked again each
    // frame. That makes the time until the next work 0.
    owner->StartCoroutine([]() -> Routine { co_await WaitUntil{[] { return false; }}; }());
    EXPECT_EQ(app.secondsUntilNextWork(), 0) << "a condition is checked every frame";
}

TEST_F(Clock, FramesArePacedByWhatTheDeviceHasToDo) {
    struct Case {
        const char* what;
        std::function<void()> set;
        bool everyFrame;
        double idleWait;
    };
    // Without animation the wait is the time to the next call, cut to kIdleStepSeconds: a call in
    // 0.05 s is waited for exactly, one in 3 s is not. Pausing overrides this with an unlimited
    // wait.
    const std::vector<Case> cases{
        {"nothing scheduled: an idle step", [] {}, false, kIdleStepSeconds},
        {"a call due soon: until it", [&] { owner->Invoke("Soon", 0.05f, [] {}); }, false, 0.05},
        {"a call due late: an idle step", [&] { owner->Invoke("Late", 3.f, [] {}); }, false,
         kIdleStepSeconds},
        {"a tween: every frame", [&] { app.tweens().start(owner, 0, 1, 1, [](float) {}); }, true,
         0},
        {"paused: until woken", [&] { app.setPaused(true); }, false, App::kNothingScheduled},
    };
    for (const Case& c : cases) {
        // Pause, tweens and calls of the previous case are cleared first. A tween left running,
        // for instance, would ask for every frame in the next case too.
        app.setPaused(false);
        app.tweens().kill(owner);
        owner->CancelInvoke();
        c.set();
        const FramePace pace = framePace(app);
        EXPECT_EQ(pace.everyFrame, c.everyFrame) << c.what;
        // idleWait is compared only when frames are not continuous, so the 0 in the tween row is
        // not checked.
        if (!c.everyFrame) {
            EXPECT_NEAR(pace.idleWait, c.idleWait, 1e-6) << c.what;
        }
    }
}

} // namespace
} // namespace engine::testing
