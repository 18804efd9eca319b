#pragma once
// What a frame shows, as a flat list in drawing order, built from an App's object tree without
// touching the window. The window compares a cheap signature of it to skip frames that would
// draw the same picture again.

#include "platform/engine/math.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class App;

namespace sdl {

/// One picture or text to draw, in canvas space.
struct DrawItem {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    /// The object's local space to canvas space.
    Affine toCanvas;
    /// The object's rectangle in its local space.
    Vec2 min;
    Vec2 size;
    const Image* image = nullptr;
    const Text* text = nullptr;
};

/// Fill amounts closer than this draw the same (a 3-degree step of a turn clock).
inline constexpr float kFillQuantum = 1.f / 120.f;

/// The App's visible pictures and texts: survivors over the scene, children over their parent,
/// later siblings over earlier ones; inactive or dying objects and disabled components skipped.
std::vector<DrawItem> buildDrawList(App& app);

/// A hash of everything one item puts on screen.
std::uint64_t itemSignature(const DrawItem& item);
/// A hash of everything the list would put on screen; equal lists draw equal frames.
std::uint64_t signature(const std::vector<DrawItem>& items);
/// The component an item draws, which names it from frame to frame.
inline const void* itemKey(const DrawItem& item) {
    return item.image != nullptr ? static_cast<const void*>(item.image)
                                 : static_cast<const void*>(item.text);
}

} // namespace sdl
} // namespace engine
