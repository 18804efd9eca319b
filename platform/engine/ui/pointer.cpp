/*
 * Turns presses, wheel turns and typed keys into calls on the UI elements of one App. hitTest
 * finds the topmost catching object, then climbs its parents for the element to act on. A press
 * only remembers its targets; the release tests again and clicks when both results agree. Keyboard
 * calls go to the field in focus_, which focused() rechecks on each use.
 */
#include "platform/engine/ui/pointer.h"

#include "platform/engine/app.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/input_field.h"
#include "platform/engine/ui/scroll_rect.h"
#include "platform/engine/ui/toggle.h"

#include <algorithm>

namespace engine {

namespace {

// Returns the first match in component order, derived types included. Disabled and destroyed
// components are passed over, so a later match can still be found.
template <class T> T* enabledComponent(const GameObject* object) {
    for (const auto& c : object->components()) {
        if (auto* typed = dynamic_cast<T*>(c.get());
            typed != nullptr && typed->enabled() && !typed->destroyed()) {
            return typed;
        }
    }
    return nullptr;
}

bool catchesPointer(const GameObject* object) {
    // An Image without raycastTarget does not settle it: the object still catches pointers through
    // an enabled element of its own.
    if (const auto* image = enabledComponent<Image>(object);
        image != nullptr && image->raycastTarget) {
        return true;
    }
    return enabledComponent<Button>(object) != nullptr ||
           enabledComponent<Toggle>(object) != nullptr ||
           enabledComponent<InputField>(object) != nullptr ||
           enabledComponent<ScrollRect>(object) != nullptr;
}

bool contains(const GameObject* object, Vec2 point) {
    // In local space the pivot is the origin, so rotation and scale are covered. A 100 by 40
    // rectangle with pivot (0.5, 0.5) spans -50 to 50 and -20 to 20, edges included.
    const Vec2 local = object->localToWorld().inverse().apply(point);
    const Vec2 size = object->rectSize();
    const Vec2 min{-object->rect.pivot.x * size.x, -object->rect.pivot.y * size.y};
    return local.x >= min.x && local.x <= min.x + size.x && local.y >= min.y &&
           local.y <= min.y + size.y;
}

/// The topmost pointer-catching object in `object`'s subtree, children before their parent.
GameObject* topmostUnder(GameObject* object, Vec2 point) {
    if (!object->activeSelf() || object->pendingDestroy()) {
        return nullptr;
    }
    // Children are tried before this object's own rectangle, so one that sticks out of its parent
    // can still be hit.
    for (std::size_t i = object->childCount(); i-- > 0;) {
        if (GameObject* hit = topmostUnder(object->child(i), point)) {
            return hit;
        }
    }
    return catchesPointer(object) && contains(object, point) ? object : nullptr;
}

GameObject* topmostInRoot(GameObject& root, Vec2 point) {
    // Only the children are tested; the root itself is never returned as a hit.
    for (std::size_t i = root.childCount(); i-- > 0;) {
        if (GameObject* hit = topmostUnder(root.child(i), point)) {
            return hit;
        }
    }
    return nullptr;
}

} // namespace

PointerHit hitTest(App& app, Vec2 point) {
    PointerHit hit;
    hit.object = topmostInRoot(app.persistentRoot(), point);
    if (hit.object == nullptr) {
        hit.object = topmostInRoot(app.sceneRoot(), point);
    }
    // The nearest element up the chain decides; a non-interactable one swallows the click.
    bool decided = false;
    for (GameObject* o = hit.object; o != nullptr; o = o->parent()) {
        if (!decided) {
            if (auto* b = enabledComponent<Button>(o)) {
                hit.button = b->interactable ? b : nullptr;
                decided = true;
            } else if (auto* t = enabledComponent<Toggle>(o)) {
                hit.toggle = t->interactable ? t : nullptr;
                decided = true;
            } else if (auto* f = enabledComponent<InputField>(o)) {
                hit.field = f->interactable ? f : nullptr;
                decided = true;
            }
        }
        // The search for a list goes on after the click target is decided, so the wheel still
        // works over a button inside a list.
        if (hit.scroll == nullptr) {
            hit.scroll = enabledComponent<ScrollRect>(o);
        }
    }
    return hit;
}

void PointerInput::press(Vec2 point) {
    app_.input().pressPointer(point);
    const PointerHit hit = hitTest(app_, point);
    pressedButton_ = hit.button;
    pressedToggle_ = hit.toggle;
    pressedField_ = hit.field;
    pressing_ = true;
}

void PointerInput::move(Vec2 point) {
    app_.input().movePointer(point);
}

bool PointerInput::release(Vec2 point) {
    app_.input().releasePointer(point);
    // A release with no press before it leaves the focus as it is.
    if (!pressing_) {
        return false;
    }
    pressing_ = false;
    const PointerHit now = hitTest(app_, point);
    // Null equals null here, so press and release both over nothing count as the same; clickable()
    // below filters that case out.
    const bool same = now.button == pressedButton_.get() && now.toggle == pressedToggle_.get() &&
                      now.field == pressedField_.get();
    pressedButton_ = nullptr;
    pressedToggle_ = nullptr;
    pressedField_ = nullptr;
    if (!same || !now.clickable()) {
        setFocus(nullptr);
        return false;
    }
    if (now.field != nullptr) {
        setFocus(now.field);
        return true;
    }
    // Dropping the focus first lets the old field finish its edit before the click runs.
    setFocus(nullptr);
    App::Scope scope(app_);
    return now.button != nullptr ? now.button->click() : now.toggle->click();
}

bool PointerInput::click(Vec2 point) {
    press(point);
    return release(point);
}

bool PointerInput::scroll(Vec2 point, float pixels) {
    ScrollRect* list = hitTest(app_, point).scroll;
    if (list == nullptr || !list->isActiveAndEnabled()) {
        return false;
    }
    App::Scope scope(app_);
    list->scrollBy(pixels);
    return true;
}

InputField* PointerInput::focused() {
    // Empty when the field has been destroyed since it took the focus.
    InputField* alive = focus_.get();
    if (alive == nullptr) {
        return nullptr;
    }
    // A field that was disabled or made non-interactable loses the focus here without an endEdit()
    // call.
    if (!alive->isActiveAndEnabled() || !alive->interactable) {
        alive->focused_ = false;
        focus_ = nullptr;
        return nullptr;
    }
    return alive;
}

void PointerInput::setFocus(InputField* field) {
    InputField* previous = focused();
    if (previous == field) {
        return;
    }
    // The new focus is in place before the old field's endEdit() runs, so code called from there
    // sees the new state.
    focus_ = field;
    if (field != nullptr) {
        field->focused_ = true;
    }
    if (previous != nullptr) {
        previous->focused_ = false;
        App::Scope scope(app_);
        previous->endEdit();
    }
}

void PointerInput::typeText(const std::string& utf8) {
    if (InputField* field = focused()) {
        App::Scope scope(app_);
        field->type(utf8);
    }
}

void PointerInput::backspace() {
    if (InputField* field = focused()) {
        App::Scope scope(app_);
        field->backspace();
    }
}

void PointerInput::enter() {
    if (InputField* field = focused()) {
        // Cleared before endEdit(), so focus given to a field during that call is not wiped
        // afterwards.
        focus_ = nullptr;
        field->focused_ = false;
        App::Scope scope(app_);
        field->endEdit();
    }
}

} // namespace engine
