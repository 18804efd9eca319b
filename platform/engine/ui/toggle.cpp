/*
 * Stores the switch state and notifies listeners on real changes; a click flips it.
 */
#include "platform/engine/ui/toggle.h"

#include "platform/engine/game_object.h"

namespace engine {

void Toggle::setIsOn(bool value) {
    if (value == isOn_) {
        return;
    }
    isOn_ = value;
    // The copy lets listeners edit onValueChanged during the loop.
    const auto listeners = onValueChanged;
    for (const auto& listener : listeners) {
        listener(value);
    }
}

bool Toggle::click() {
    if (!interactable || !isActiveAndEnabled()) {
        return false;
    }
    setIsOn(!isOn_);
    return true;
}

} // namespace engine
