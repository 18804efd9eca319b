#pragma once
// Pointer and keyboard routing of one App, with no window behind it: the window backend turns
// mouse, touch and key events into these calls, and tests call them directly.
//
// A point hits objects in reverse drawing order (survivors over the scene, later siblings and
// children over earlier ones). The first object under the point that catches pointers (an
// Image with raycastTarget, or a Button, Toggle, InputField or ScrollRect of its own) decides:
// the click goes to the nearest element of that object or its ancestors, if it is interactable,
// and to nothing otherwise, so a picture over a button blocks it.

#include "platform/engine/math.h"
#include "platform/engine/ref.h"

#include <string>

namespace engine {

class App;
class Button;
class Component;
class GameObject;
class InputField;
class ScrollRect;
class Toggle;

/// What a pointer at one canvas point would reach.
struct PointerHit {
    /// The topmost object that catches pointers there, or null.
    GameObject* object = nullptr;
    /// The element that takes a click there (at most one is set).
    Button* button = nullptr;
    Toggle* toggle = nullptr;
    InputField* field = nullptr;
    /// The scrolling list a wheel turn there moves.
    ScrollRect* scroll = nullptr;

    bool clickable() const { return button != nullptr || toggle != nullptr || field != nullptr; }
};

/// Hit-tests a canvas point (canvas units, y upwards) against the App's object tree.
PointerHit hitTest(App& app, Vec2 point);

/// Routes one App's pointer presses, wheel turns and typed keys to its UI elements.
class PointerInput {
public:
    explicit PointerInput(App& app) : app_(app) {}

    /// A finger or button goes down; the click happens on release over the same element.
    void press(Vec2 point);
    /// The pointer moves (held or not); dragging components follow it.
    void move(Vec2 point);
    /// Returns whether an element took the click.
    bool release(Vec2 point);
    /// Press and release at one point.
    bool click(Vec2 point);
    /// A wheel turn over a scrolling list; positive moves the content up. Returns whether one
    /// moved.
    bool scroll(Vec2 point, float pixels);

    /// Keyboard text for the focused input field.
    void typeText(const std::string& utf8);
    void backspace();
    /// Enter: the focused field ends editing and keeps no focus.
    void enter();
    /// The input field with the keyboard focus, or null (also when it went away).
    InputField* focused();

private:
    void setFocus(InputField* field);
    App& app_;
    // What the press went down on; an element destroyed before the release reads empty, so a
    // new one built at the same address never takes the click.
    Ref<Button> pressedButton_;
    Ref<Toggle> pressedToggle_;
    Ref<InputField> pressedField_;
    bool pressing_ = false;
    Ref<InputField> focus_;
};

} // namespace engine
