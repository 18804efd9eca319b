// The pointer remembers what a press went down on and which field has the keyboard; either may
// be destroyed before the pointer comes back to it, and a new element may then take its place
// (often at the very address the old one had).

#include "tests/platform/engine/recorder.h"

#include "platform/engine/ui/button.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/pointer.h"
#include "platform/engine/ui/toggle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine::testing {
namespace {

// Presses, clicks and types through one PointerInput while the elements it has met are destroyed,
// replaced or hidden. Elements built by spot() cover the canvas, so a press at its centre reaches
// whichever of them exists at that moment. Buttons and toggles report to the shared click list,
// and fields are judged by focus and text. A destroyed element goes at the end of the next
// app.step(), so the tests step before they look again. The table tests reuse one App and must
// clear their elements after each round.
constexpr Vec2 kSpot{360, 640};

class PointerLifetime : public ::testing::Test {
protected:
    App app{memoryConfig()};
    // Declared after the App it is built on, so it is destroyed before it.
    PointerInput pointer{app};
    std::vector<std::string> clicks;

    /// An object filling the canvas, so that every point hits it.
    GameObject* spot(const std::string& name) {
        GameObject* o = app.createObject(name);
        o->rect.fill();
        return o;
    }
    Button* button(const std::string& name) {
        auto* b = spot(name)->addComponent<Button>();
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    Toggle* toggle(const std::string& name) {
        auto* t = spot(name)->addComponent<Toggle>();
        // The new value is ignored: a change of state counts as a click, so the table below can
        // treat toggles and buttons alike.
        t->onValueChanged.push_back([this, name](bool) { clicks.push_back(name); });
        return t;
    }
    InputField* field(const std::string& name) { return spot(name)->addComponent<InputField>(); }
};

TEST_F(PointerLifetime, ElementDestroyedBetweenPressAndReleaseTakesNoClick) {
    struct Case {
        const char* what;
        std::function<Component*(const std::string&)> make;
    };
    const Case cases[] = {
        {"button", [this](const std::string& n) -> Component* { return button(n); }},
        {"toggle", [this](const std::string& n) -> Component* { return toggle(n); }},
        {"field", [this](const std::string& n) -> Component* { return field(n); }},
    };
    for (const Case& c : cases) {
        // Without a replacement the release finds nothing under it. With one it finds an element
        // that never received the press, which must not count as a click either.
        for (const bool replaced : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (replaced ? ", replaced" : ", gone"));
            clicks.clear();
            Component* pressed = c.make("old");
            app.step(0.1f);
            pointer.press(kSpot);
            app.destroy(pressed->gameObject());
            // Completes the destruction, so from here on the old pointer must not be used.
            app.step(0.1f);
            if (replaced) {
                c.make("new"); // built like the old one, where the finger still is
                app.step(0.1f);
            }
            EXPECT_FALSE(pointer.release(kSpot));
            EXPECT_EQ(clicks, std::vector<std::string>{});
            EXPECT_EQ(pointer.focused(), nullptr);
            // Present only in the replaced rounds. Left in place, it would still cover the canvas
            // and could catch the next round's press.
            if (GameObject* added = app.find("new")) {
                app.destroy(added);
                app.step(0.1f);
            }
        }
    }
}

TEST_F(PointerLifetime, DestroyedFocusedFieldTakesNoKeysAndLeavesNoFocus) {
    struct Case {
        const char* what;
        bool replaced;
        bool wholeObject;
    };
    const Case cases[] = {
        {"object destroyed", false, true},
        {"object destroyed, another field built", true, true},
        {"field component destroyed", false, false},
        {"field component destroyed, another field built", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InputField* old = field("old");
        app.step(0.1f);
        // Asserted because the rest of the round means nothing unless the old field really had the
        // focus.
        ASSERT_TRUE(pointer.click(kSpot));
        ASSERT_EQ(pointer.focused(), old);
        if (c.wholeObject) {
            app.destroy(old->gameObject());
        } else {
            // The object itself stays in the scene without its field, so the focus has to follow
            // the component's life and not the object's.
            app.destroy(old);
        }
        app.step(0.1f);
        InputField* added = c.replaced ? field("new") : nullptr;
        app.step(0.1f);

        // Checked before any key is sent: a field built afterwards must not inherit the focus,
        // even at the old address.
        EXPECT_EQ(pointer.focused(), nullptr);
        pointer.typeText("abc");
        pointer.backspace();
        pointer.enter();
        if (added != nullptr) {
            EXPECT_EQ(added->text(), ""); // the keys were meant for the field that went
        }
        // What remains depends on the round: "old" is still there when only its component was
        // destroyed, and "new" exists only if a replacement was built.
        for (const char* name : {"old", "new"}) {
            app.destroy(app.findIncludingInactive(name));
        }
        app.step(0.1f);
    }
}

TEST_F(PointerLifetime, OnlyTheFieldWithTheKeyboardReadsFocused) {
    InputField* first = field("first");
    GameObject* second = app.createObject("second");
    // Both anchors sit in the bottom left corner, so the pivot lands on (100, 100). This field is
    // created later and lies on top of the first there, while kSpot still reaches the first.
    second->rect.anchorMin = second->rect.anchorMax = {0, 0};
    second->rect.position = {100, 100};
    second->rect.size = {100, 100};
    InputField* other = second->addComponent<InputField>();

    EXPECT_FALSE(first->isFocused());
    pointer.click(kSpot);
    EXPECT_TRUE(first->isFocused());
    pointer.click({100, 100});
    EXPECT_FALSE(first->isFocused()) << "the focus moved on";
    EXPECT_TRUE(other->isFocused());
    pointer.enter();
    EXPECT_FALSE(other->isFocused()) << "Enter ends editing";
    // Enter has just ended the editing, so the field is focused again to give the hiding below
    // something to take away.
    pointer.click({100, 100});
    // No frame is stepped before the checks, so hiding the field must end its focus by the time
    // the pointer is asked.
    second->SetActive(false);
    EXPECT_EQ(pointer.focused(), nullptr);
    EXPECT_FALSE(other->isFocused()) << "a hidden field keeps no focus";
}

} // namespace
} // namespace engine::testing
