#pragma once
// A text drawn in the object's rectangle.

#include "platform/engine/component.h"
#include "platform/engine/math.h"

#include <string>

namespace engine {

/// Horizontal placement of a text in its rectangle.
enum class TextAlign { Left, Center, Right };

/// A label.
class Text : public Component {
public:
    Text() = default;
    explicit Text(std::string initial, float size = 28)
        : text(std::move(initial)), fontSize(size) {}

    std::string text;
    float fontSize = 28;
    Color color{0.1f, 0.1f, 0.1f, 1};
    TextAlign align = TextAlign::Center;
    bool bold = false;
};

} // namespace engine
