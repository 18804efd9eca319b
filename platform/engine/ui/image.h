#pragma once
// A picture drawn in the object's rectangle, tinted, optionally filled radially (turn clocks).

#include "platform/engine/component.h"
#include "platform/engine/math.h"

#include <string>

namespace engine {

/// A picture by name; the empty name draws nothing (or a plain rectangle of the colour).
struct Sprite {
    std::string key;
    bool empty() const { return key.empty(); }
    bool operator==(const Sprite&) const = default;
};

/// How fillAmount cuts the picture.
enum class FillMethod { None, Radial360, Horizontal, Vertical };

/// A picture.
class Image : public Component {
public:
    Image() = default;
    explicit Image(Sprite initial, Color tint = Color::white())
        : sprite(std::move(initial)), color(tint) {}

    Sprite sprite;
    Color color = Color::white();
    FillMethod fillMethod = FillMethod::None;
    /// Fraction of the picture shown by the fill, 0..1.
    float fillAmount = 1;
    /// Receives clicks (blocks buttons under it) when true.
    bool raycastTarget = true;
};

} // namespace engine
