#pragma once
// Which pixels of the window changed from one frame to the next, so a software-drawn window
// redraws and sends only those: an idle turn clock touches a few thousand pixels, not the screen.

#include "platform/engine/sdl/draw_list.h"
#include "platform/engine/sdl/painter.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine::sdl {

/// The pixel rectangle an item may touch (texts may spill out of their rectangle), clipped to
/// the output; empty when off screen.
SDL_Rect itemBounds(const DrawItem& item, const CanvasLayout& layout, SDL_Rect output);

/// Remembers the previous frame's items and tells the rectangles that cover what changed.
class DamageTracker {
public:
    /// A few disjoint rectangles to redraw for `items` (none: nothing changed). `everything`
    /// forces the whole output, as after a resize or during a shake.
    std::vector<SDL_Rect> update(const std::vector<DrawItem>& items, const CanvasLayout& layout,
                                 SDL_Rect output, bool everything);

private:
    struct Entry {
        const void* key;
        std::uint64_t hash;
        SDL_Rect bounds;
    };
    std::vector<Entry> previous_;
    bool havePrevious_ = false;
};

} // namespace engine::sdl
