// The window script's steps on a headless device with a small screen: what a step waits for,
// what a finger reaches, and the message that names the step that did not come true.

#include "app/ui_script.h"
#include "platform/engine/app.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"
#include "tests/support/memory_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

/// A canvas with a button, a picture that may lie over it, and a label.
struct Screen {
    // Play and Cover share one canvas and keep their default place. Cover is created later and is
    // larger, 300 by 300 against 200 by 80, so it hides the whole button once a test activates it.
    // It starts inactive.
    Screen() {
        engine::GameObject* canvas = app.createObject("Canvas");
        canvas->rect.fill();
        engine::GameObject* play = app.createObject("Play", canvas);
        play->rect.size = {200, 80};
        play->addComponent<engine::Image>();
        button = play->addComponent<engine::Button>();
        // The listener keeps the address of this Screen, so a Screen must not be copied or moved
        // after construction.
        button->onClick.AddListener([this] { ++presses; });
        cover = app.createObject("Cover", canvas);
        cover->rect.size = {300, 300};
        cover->addComponent<engine::Image>();
        cover->SetActive(false);
        label = app.createObject("Label", canvas)->addComponent<engine::Text>();
    }

    /// Runs the script frame by frame for at most `seconds`; returns the failure, if any.
    std::string run(const std::string& text, double seconds = 5) {
        std::string error;
        std::optional<UiScript> script = UiScript::parse(text, error);
        EXPECT_TRUE(script) << error;
        // EXPECT_TRUE records the failure but goes on, so this return is what keeps the empty
        // optional from being used below.
        if (!script) {
            return error;
        }
        // Stands in for the real window: screenshots are only noted by file name, and closing just
        // sets the flag that ends the loop.
        const UiScriptWindow window{[this](const std::string& file) { shots.push_back(file); },
                                    [this] { quit = true; }, conditions};
        // At most about 100 frames of 0.05 s for the default 5 s. A script's own timeout must be
        // shorter than this, or the loop ends before the script can report its failure.
        for (double t = 0; t < seconds && !quit; t += 0.05) {
            app.step(0.05f);
            if (atFrame) {
                // Runs after the app's step and before the script's, so the script sees a change
                // made here in the same frame.
                atFrame();
            }
            script->frame(app, window);
        }
        EXPECT_TRUE(quit) << "a finished or failed script closes the window";
        // Empty when every step came true.
        return script->failure();
    }

    engine::App app{memoryConfig("script")};
    // Must stay declared after app: members are built in this order and destroyed in reverse, so
    // the scope ends while its app still exists.
    engine::App::Scope scope{app};
    engine::Button* button = nullptr;
    engine::GameObject* cover = nullptr;
    engine::Text* label = nullptr;
    int presses = 0;
    bool quit = false;
    std::vector<std::string> shots;
    std::function<void()> atFrame;
    std::map<std::string, std::function<bool()>> conditions;
};

TEST(UiScript, BadLinesAreRefusedWithTheirNumber) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"tap Canvas/Play\nclick Canvas/Play", "line 2: unknown step \"click\""},
        {"# a note\n\nwait-for", "line 3: \"wait-for\" needs an argument"},
        {"timeout soon", "line 1: timeout wants a number of seconds"},
        {"timeout -2", "line 1: timeout wants a number of seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error;
        EXPECT_FALSE(UiScript::parse(c.script, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(UiScript, ATapReachesOnlyAButtonAFingerCouldPress) {
    struct Case {
        const char* name;
        void (*before)(Screen&);
        int presses;
        const char* failure;
    };
    const Case cases[] = {
        {"free to press", [](Screen&) {}, 1, ""},
        {"under a picture", [](Screen& s) { s.cover->SetActive(true); }, 0,
         "script line 2 (tap Canvas/Play): Canvas/Play is covered by Cover after 1 s"},
        {"not interactable", [](Screen& s) { s.button->interactable = false; }, 0,
         "script line 2 (tap Canvas/Play): Canvas/Play cannot be pressed after 1 s"},
        {"hidden", [](Screen& s) { s.button->gameObject()->SetActive(false); }, 0,
         "script line 2 (tap Canvas/Play): Canvas/Play is not shown after 1 s"},
        {"missing", [](Screen& s) { s.button->gameObject()->name = "Other"; }, 0,
         "script line 2 (tap Canvas/Play): no object Canvas/Play after 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s;
        c.before(s);
        EXPECT_EQ(s.run("timeout 1\ntap Canvas/Play\nscreenshot after.png"), c.failure);
        EXPECT_EQ(s.presses, c.presses);
        // The press count serves as the screenshot count as well: one press means the script went
        // on to its last step, none means it stopped at the tap.
        EXPECT_EQ(static_cast<int>(s.shots.size()), c.presses) << "a failed step stops the script";
    }
}

TEST(UiScript, WaitsLastUntilTheScreenComesRight) {
    Screen s;
    s.cover->SetActive(true);
    // The cover goes and the label fills in later, as a window closes and a balance arrives.
    s.atFrame = [&s] {
        if (s.app.unscaledTime() > 1) {
            s.cover->SetActive(false);
        }
        if (s.app.unscaledTime() > 2) {
            s.label->text = "5 000";
        }
    };
    // The expected text may contain spaces; everything after the object's path belongs to it.
    EXPECT_EQ(s.run("wait-gone Cover\ntap Canvas/Play\nexpect-text Canvas/Label 5 000\n"
                    "screenshot done.png"),
              "");
    EXPECT_EQ(s.presses, 1);
    EXPECT_EQ(s.shots, std::vector<std::string>{"done.png"});
    // Shows that expect-text really waited, since the label was still without its text up to this
    // time.
    EXPECT_GT(s.app.unscaledTime(), 2);
}

TEST(UiScript, AConditionOfTheAppIsWaitedForByName) {
    Screen s;
    bool ready = false;
    // The condition is a function asked again while waiting, not a value fixed at the start; it
    // reads the local flag by reference, which outlives the run.
    s.conditions["video-ready"] = [&ready] { return ready; };
    s.atFrame = [&] { ready = s.app.unscaledTime() > 1; };
    EXPECT_EQ(s.run("wait-until video-ready\ntap Canvas/Play"), "");
    EXPECT_EQ(s.presses, 1);
    Screen other;
    // This screen has no conditions. An unknown name passes parsing and fails only when the step's
    // time is up, with a message saying that the name is unknown.
    EXPECT_EQ(other.run("timeout 0.5\nwait-until video-ready"),
              "script line 2 (wait-until video-ready): the app knows no condition video-ready "
              "after 0.5 s");
}

TEST(UiScript, AnExpectedTextThatNeverComesNamesWhatWasShown) {
    Screen s;
    s.label->text = "4 999";
    // The bare name Label finds the object here, without its canvas in front. The message carries
    // the last text shown, so a near miss can be told from a missing label.
    EXPECT_EQ(s.run("timeout 0.5\nexpect-text Label 5 000"),
              "script line 2 (expect-text Label 5 000): Label reads \"4 999\" after 0.5 s");
}

} // namespace
