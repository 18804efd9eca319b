#pragma once
// A scrolling list: a content object moved inside a viewport, with an optional scrollbar.

#include "platform/engine/component.h"

#include <functional>
#include <vector>

namespace engine {

class GameObject;

/// A scrollbar: a value from 0 to 1 and the visible fraction as the handle size.
class Scrollbar : public Component {
public:
    float size = 1;
    float value() const { return value_; }
    void setValue(float v);
    std::vector<std::function<void(float)>> onValueChanged;

private:
    float value_ = 0;
};

/// Scrolls `content` vertically inside this object's rectangle (1 = top, 0 = bottom).
class ScrollRect : public Component {
public:
    GameObject* content = nullptr;
    Scrollbar* verticalScrollbar = nullptr;
    bool vertical = true;
    bool horizontal = false;

    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float value);
    /// Moves the content by `pixels` (a wheel turn or a drag).
    void scrollBy(float pixels);
    void Update() override;

private:
    float overflow() const;
};

} // namespace engine
