// UI elements as a player and the device see them.

#include "tests/platform/engine/recorder.h"

#include "platform/engine/headless/headless_device.h"
#include "platform/engine/ui/animator.h"
#include "platform/engine/ui/audio_source.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/toggle.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

// Drives UI components by hand in an App with headless sound and device, and checks what their
// callbacks, the console and the recorded calls report. Most tests attach a component with make,
// let its callbacks append to the shared log, and compare the log's content and order. Time passes
// only through app.step and runFrames, so animations and tweens have exact frame counts; where a
// component must have started first, a step comes before the part under test.
class Ui : public ::testing::Test {
protected:
    CallLog log; // outlives the App, whose components write to it
    App app{memoryConfig()};

    template <class T> T* make(const std::string& name = "Element") {
        return app.createObject(name)->addComponent<T>();
    }
};

TEST_F(Ui, ButtonClickCountsOnlyWhenItCanBePressed) {
    auto* button = make<Button>();
    button->onClick.AddListener([&] { log.push_back("first"); });
    // The returned id is the handle for RemoveListener further down, since two lambdas can't be
    // compared.
    const int second = button->onClick.AddListener([&] { log.push_back("second"); });

    struct Case {
        const char* what;
        bool interactable, objectActive, parentActive, enabled, clicks;
    };
    GameObject* panel = app.createObject("Panel");
    button->gameObject()->setParent(panel);
    // After the ready row, each row switches off exactly one condition, so a wrong result points
    // to that condition alone. The loop sets all four flags every round, and nothing carries over
    // from the row before.
    const Case cases[] = {
        {"ready", true, true, true, true, true},
        {"not interactable", false, true, true, true, false},
        {"object hidden", true, false, true, true, false},
        {"parent hidden", true, true, false, true, false},
        {"component disabled", true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        button->interactable = c.interactable;
        button->gameObject()->SetActive(c.objectActive);
        panel->SetActive(c.parentActive);
        button->setEnabled(c.enabled);
        EXPECT_EQ(button->click(), c.clicks);
        EXPECT_EQ(log, (c.clicks ? CallLog{"first", "second"} : CallLog{}));
    }

    log.clear();
    // The last row left the component disabled; without this the clicks below would be refused.
    button->setEnabled(true);
    button->onClick.RemoveListener(second);
    button->click();
    EXPECT_EQ(log, (CallLog{"first"}));
    button->onClick.RemoveAllListeners();
    EXPECT_TRUE(button->click()) << "a click without listeners still counts";
    EXPECT_EQ(log, (CallLog{"first"}));
}

TEST_F(Ui, ListenerRemovingItselfDuringAClickDoesNotDisturbTheOthers) {
    auto* button = make<Button>();
    int once = 0;
    // The id is known only after AddListener returns, so the listener captures the variable by
    // reference and reads it when the click comes.
    once = button->onClick.AddListener([&] {
        log.push_back("once");
        button->onClick.RemoveListener(once);
    });
    button->onClick.AddListener([&] { log.push_back("always"); });
    button->click();
    button->click();
    EXPECT_EQ(log, (CallLog{"once", "always", "always"}));
}

TEST_F(Ui, ToggleReportsChangesOnly) {
    auto* toggle = make<Toggle>();
    toggle->onValueChanged.push_back([&](bool on) { log.push_back(on ? "on" : "off"); });
    // Starts off: this click turns it on and logs; setting it on again changes nothing; the silent
    // switch to off logs nothing; the second click turns it on and logs again. Hence two entries
    // of on and none of off.
    toggle->click();
    toggle->setIsOn(true);
    toggle->setIsOnWithoutNotify(false);
    toggle->click();
    toggle->interactable = false;
    EXPECT_FALSE(toggle->click());
    EXPECT_EQ(log, (CallLog{"on", "on"}));
    EXPECT_TRUE(toggle->isOn());
}

TEST_F(Ui, InputFieldLimitsWhatCanBeEntered) {
    struct Case {
        const char* what;
        ContentType type;
        int limit;
        std::vector<std::string> typed;
        int backspaces;
        std::string text, display;
    };
    // A limit of 0 means no limit. In the first row the three code points of the first text leave
    // room for one more, so only the first letter of the second text fits, although the first text
    // already takes four bytes. In the integer row, -1a2- gives -12 and 3.5 adds 35, which makes
    // -1235.
    const Case cases[] = {
        {"limit counts code points", ContentType::Standard, 4, {"Zoë", "ëé"}, 0, "Zoëë", "Zoëë"},
        {"backspace removes a whole code point", ContentType::Standard, 0, {"añ"}, 1, "a", "a"},
        {"password shows one star per code point",
         ContentType::Password,
         0,
         {"pä55"},
         0,
         "pä55",
         "****"},
        {"integer keeps digits and a leading minus",
         ContentType::IntegerNumber,
         0,
         {"-1a2-", "3.5"},
         0,
         "-1235",
         "-1235"},
        {"integer minus only first", ContentType::IntegerNumber, 0, {"4", "-2"}, 0, "42", "42"},
        {"integer with a limit",
         ContentType::IntegerNumber,
         8,
         {"12345678", "9"},
         0,
         "12345678",
         "12345678"},
        {"no line breaks in one line", ContentType::Standard, 0, {"a\nb\r"}, 0, "ab", "ab"},
        {"limit of one emoji", ContentType::Standard, 1, {"😀😀"}, 0, "😀", "😀"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* field = make<InputField>();
        field->contentType = c.type;
        field->characterLimit = c.limit;
        for (const std::string& t : c.typed) {
            field->type(t);
        }
        for (int i = 0; i < c.backspaces; ++i) {
            field->backspace();
        }
        // The real text stays readable for a password; only the displayed form is masked.
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(field->displayText(), c.display);
    }
}

TEST_F(Ui, InputFieldTellsChangesAndEndOfEditing) {
    auto* field = make<InputField>();
    field->characterLimit = 3;
    field->onValueChanged.push_back([&](const std::string& t) { log.push_back("changed " + t); });
    field->onEndEdit.push_back([&](const std::string& t) { log.push_back("ended " + t); });
    field->type("ab");
    field->type("cd"); // cut to "abc"
    field->type("e");  // nothing changes
    field->interactable = false;
    field->type("x");
    // Editing can still end while the field is not interactable, and reports the text without the
    // refused x.
    field->endEdit();
    EXPECT_EQ(log, (CallLog{"changed ab", "changed abc", "ended abc"}));
}

TEST_F(Ui, AnimatorEndsOnceOrLoopsWithAnEventEachLap) {
    auto* animator = make<Animator>("Wheel");
    std::vector<float> poses;
    animator->addClip({"Spin", 0.3f, false, [&](float t) { poses.push_back(t); },
                       [&] { log.push_back("spun"); }});
    animator->addClip({"Idle", 0.2f, true, {}, [&] { log.push_back("lap"); }});
    app.step(0.1f); // started

    animator->Play("Spin");
    // Five frames cover 0.5 s, more than the 0.3 s clip, so the extra frames also show that the
    // end event comes once and that the last pose is exactly 1 instead of overshooting.
    runFrames(app, 5, 0.1f);
    EXPECT_EQ(log, (CallLog{"spun"}));
    EXPECT_FALSE(animator->isPlaying());
    ASSERT_FALSE(poses.empty());
    EXPECT_EQ(poses.front(), 0.f);
    EXPECT_EQ(poses.back(), 1.f);

    log.clear();
    animator->Play("Idle");
    // Laps of 0.2 s end at 0.2, 0.4 and 0.6 s; the seventh frame leaves room for rounding without
    // reaching a fourth lap.
    runFrames(app, 7, 0.1f);
    EXPECT_EQ(log, (CallLog{"lap", "lap", "lap"}));
    EXPECT_TRUE(animator->isPlaying());
    EXPECT_EQ(animator->currentState(), "Idle");

    {
        App::Scope scope(app);
        animator->Play("Missing");
    }
    EXPECT_TRUE(app.console().contains("Missing", LogLevel::Warning));
    EXPECT_EQ(animator->currentState(), "Idle") << "an unknown state changes nothing";

    // The object goes away within the next step, so the check for scheduled work has to come after
    // it.
    app.destroy(animator->gameObject());
    app.step(0.1f);
    EXPECT_EQ(app.secondsUntilNextWork(), App::kNothingScheduled)
        << "a destroyed animator holds no frames";
}

TEST_F(Ui, AnimatorHoldsFramesOnlyWhileItAdvances) {
    GameObject* panel = app.createObject("Panel");
    panel->SetActive(false);
    auto* animator = panel->addComponent<Animator>();
    animator->addClip({"Pulse", 1.f, true, {}, {}});
    animator->Play("Pulse");
    // A playing state on a hidden object must not keep the App awake, or it would render frames
    // nobody sees.
    EXPECT_EQ(app.secondsUntilNextWork(), App::kNothingScheduled) << "played while hidden";

    panel->SetActive(true);
    // Played again after showing, so the test does not rely on the earlier call being resumed.
    animator->Play("Pulse");
    app.step(0.1f);
    EXPECT_EQ(app.secondsUntilNextWork(), 0) << "shown and playing";
    EXPECT_GT(animator->normalizedTime(), 0);

    app.destroy(panel);
    app.step(0.1f);
    EXPECT_EQ(app.secondsUntilNextWork(), App::kNothingScheduled) << "destroyed";
}

TEST_F(Ui, AnimatorEndEventMayPlayTheNextState) {
    auto* animator = make<Animator>("Dice");
    // The end event calls Play on the animator that is reporting the end, so the finished state
    // must not overwrite the new one afterwards. Both clips together need 0.3 s of the 0.5 s run
    // below.
    animator->addClip({"Roll", 0.2f, false, {}, [&] {
                           log.push_back("rolled");
                           animator->Play("Show");
                       }});
    animator->addClip({"Show", 0.1f, false, {}, [&] { log.push_back("shown"); }});
    app.step(0.1f);
    animator->Play("Roll");
    runFrames(app, 5, 0.1f);
    EXPECT_EQ(log, (CallLog{"rolled", "shown"}));
}

TEST_F(Ui, AnimatorPlaysTheStateAsDefinedNowWhileClipsAreAddedOrRedefined) {
    auto* animator = make<Animator>("Dice");
    animator->addClip({"Roll", 0.3f, false, {}, [&] { log.push_back("old end"); }});
    app.step(0.1f);
    animator->Play("Roll");
    app.step(0.1f);
    // Enough new states to move the list in memory, then the playing one redefined.
    for (int i = 0; i < 20; ++i) {
        animator->addClip({"Extra" + std::to_string(i), 1.f, false, {}, {}});
    }
    std::vector<float> poses;
    // Reusing the name replaces the clip in mid-play. The four frames below cover its full 0.3 s
    // even if it began again, and the old end event must stay silent.
    animator->addClip({"Roll", 0.3f, false, [&](float t) { poses.push_back(t); },
                       [&] { log.push_back("new end"); }});
    runFrames(app, 4, 0.1f);
    EXPECT_EQ(log, (CallLog{"new end"}));
    ASSERT_FALSE(poses.empty());
    EXPECT_EQ(poses.back(), 1.f);
    EXPECT_EQ(animator->currentState(), "Roll");
}

TEST_F(Ui, TweenUpdatesThenCompletesAndDiesWithItsOwner) {
    auto* owner = make<Component>("Pawn");
    std::vector<float> values;
    app.tweens().start(
        owner, 10, 20, 0.4f, [&](float v) { values.push_back(v); }, [&] { log.push_back("done"); });
    const TweenRunner::Id doomed = app.tweens().start(
        owner, 0, 1, 10, [&](float) { log.push_back("doomed update"); },
        [&] { log.push_back("never"); });
    // Killed before its first frame, so neither its update nor its completion callback may run.
    app.tweens().kill(doomed);
    runFrames(app, 6, 0.1f);
    ASSERT_EQ(values.size(), 4u);
    // Each 0.1 s frame is a quarter of 0.4 s and adds 2.5 to the start of 10. The two frames
    // beyond the end add no values.
    const float expected[] = {12.5f, 15, 17.5f, 20};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(values[i], expected[i], 1e-4f);
    }
    EXPECT_EQ(log, (CallLog{"done"}));

    log.clear();
    const TweenRunner::Id walk = app.tweens().start(
        owner, 0, 1, 1, [&](float) { log.push_back("walk"); }, [&] { log.push_back("walk done"); });
    app.step(0.1f);
    // Destruction is deferred: the next step still updates the tween once, which gives the second
    // walk entry. The 20 frames after it would be enough to finish the 1 s tween if it were still
    // alive.
    app.destroy(owner->gameObject());
    app.step(0.1f);
    runFrames(app, 20, 0.1f);
    EXPECT_EQ(log, (CallLog{"walk", "walk"}))
        << "the tween stops when its owner goes at the end of the frame";
    EXPECT_FALSE(app.tweens().isRunning(walk));
}

TEST_F(Ui, AudioPlaysAtItsVolumeTimesTheMasterVolume) {
    auto* source = make<AudioSource>("Sound");
    source->clip = "dice_roll";
    source->volume = 0.5f;
    app.masterVolume = 0.8f;
    source->Play();
    source->PlayOneShot("capture", 0.5f);
    // While muted, both calls leave no record. A master volume of 0 differs: that clip is still
    // started and recorded, at volume 0, which is why three entries are expected.
    source->mute = true;
    source->Play();
    source->PlayOneShot("muted");
    source->mute = false;
    app.masterVolume = 0;
    source->loop = true;
    source->Play();

    // Held by reference, so the later checks see the clips added after this point.
    const auto& played = app.headlessAudio()->played;
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].clip, "dice_roll");
    // Source volume times master volume: 0.5 * 0.8 = 0.4. The one-shot's own scale of 0.5 halves
    // that to 0.2.
    EXPECT_FLOAT_EQ(played[0].volume, 0.4f);
    EXPECT_EQ(played[1].clip, "capture");
    EXPECT_FLOAT_EQ(played[1].volume, 0.2f);
    EXPECT_EQ(played[2].volume, 0.f);
    EXPECT_TRUE(played[2].loop);

    // A long run keeps the latest clips, in the order they started.
    const int total = 3 * static_cast<int>(HeadlessAudio::kKeptClips) + 7;
    for (int i = 0; i < total; ++i) {
        source->PlayOneShot("step_" + std::to_string(i));
    }
    ASSERT_LE(played.size(), HeadlessAudio::kKeptClips);
    // A range instead of an exact count leaves the recorder free to drop old clips in blocks, as
    // long as at least half the capacity remains.
    ASSERT_GE(played.size(), HeadlessAudio::kKeptClips / 2);
    for (std::size_t k = 0; k < played.size(); ++k) {
        // Counts back from the newest clip: for the last entry fromEnd is 1, which names step_
        // followed by total - 1.
        const std::size_t fromEnd = played.size() - k;
        EXPECT_EQ(played[k].clip, "step_" + std::to_string(total - static_cast<int>(fromEnd)));
    }
}

TEST_F(Ui, DeviceCallsAreRecordedHeadless) {
    struct UsesDevice : Component {
        void Start() override {
            Device& device = App::current().device();
            device.vibrate();
            device.vibrate();
            device.openURL("https://example.org/store");
            device.captureScreenshot("shot.png");
            if (device.reachability() == NetworkReachability::NotReachable) {
                device.quit();
            }
        }
    };
    // Set before the step, because Start reads it to decide whether to quit; the quit request
    // below therefore also proves that the value was passed through.
    app.headlessDevice()->networkReachability = NetworkReachability::NotReachable;
    make<UsesDevice>();
    app.step(0.1f);
    HeadlessDevice& device = *app.headlessDevice();
    EXPECT_EQ(device.vibrations, 2);
    EXPECT_EQ(device.openedUrls, std::vector<std::string>{"https://example.org/store"});
    EXPECT_EQ(device.screenshots, std::vector<std::string>{"shot.png"});
    EXPECT_TRUE(device.quitRequested);
}

} // namespace
} // namespace engine::testing
