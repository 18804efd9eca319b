#pragma once
// An on/off switch.

#include "platform/engine/component.h"

#include <functional>
#include <vector>

namespace engine {

/// A switch that reports changes of its value.
class Toggle : public Component {
public:
    bool interactable = true;
    bool isOn() const { return isOn_; }
    /// Sets the value and tells the listeners when it changed.
    void setIsOn(bool value);
    /// Sets the value without telling anyone (scene set-up).
    void setIsOnWithoutNotify(bool value) { isOn_ = value; }
    bool click();
    std::vector<std::function<void(bool)>> onValueChanged;

private:
    bool isOn_ = false;
};

} // namespace engine
