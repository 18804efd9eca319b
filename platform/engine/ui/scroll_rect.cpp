/*
 * Moves the content inside its viewport and keeps the scrollbar in step. Both scrolling calls
 * clamp the position to overflow() and then push the normalized value to the scrollbar, which
 * notifies listeners only on a change. The handle size is refreshed separately in Update().
 */
#include "platform/engine/ui/scroll_rect.h"

#include "platform/engine/game_object.h"

#include <algorithm>

namespace engine {

void Scrollbar::setValue(float v) {
    v = std::clamp(v, 0.f, 1.f);
    if (v == value_) {
        return;
    }
    value_ = v;
    // Iterating over a copy lets a listener add or remove listeners while it runs.
    const auto listeners = onValueChanged;
    for (const auto& listener : listeners) {
        listener(v);
    }
}

float ScrollRect::overflow() const {
    if (content == nullptr) {
        return 0;
    }
    return std::max(0.f, content->rectSize().y - gameObject()->rectSize().y);
}

// The content is anchored to the top of the viewport; position.y grows as it scrolls down.
float ScrollRect::verticalNormalizedPosition() const {
    // Content 500 high in a viewport of 200 gives a range of 300; position 75 then reads as 0.75.
    // Content that fits reads as 1, the top.
    const float range = overflow();
    if (range <= 0 || content == nullptr) {
        return 1;
    }
    return 1 - std::clamp(content->rect.position.y / range, 0.f, 1.f);
}

void ScrollRect::setVerticalNormalizedPosition(float value) {
    if (content == nullptr) {
        return;
    }
    content->rect.position.y = (1 - std::clamp(value, 0.f, 1.f)) * overflow();
    if (verticalScrollbar != nullptr) {
        verticalScrollbar->setValue(verticalNormalizedPosition());
    }
}

void ScrollRect::scrollBy(float pixels) {
    if (content == nullptr || !vertical) {
        return;
    }
    content->rect.position.y = std::clamp(content->rect.position.y + pixels, 0.f, overflow());
    if (verticalScrollbar != nullptr) {
        verticalScrollbar->setValue(verticalNormalizedPosition());
    }
}

void ScrollRect::Update() {
    if (verticalScrollbar != nullptr && content != nullptr) {
        const float viewport = gameObject()->rectSize().y;
        // Taking the larger height keeps the fraction at 1 or below: 200 over 500 gives 0.4.
        const float total = std::max(viewport, content->rectSize().y);
        verticalScrollbar->size = total > 0 ? viewport / total : 1;
    }
}

} // namespace engine
