/*
 * Compares the items of two successive frames and turns the differences into a short list of pixel
 * rectangles to redraw. update() gives each new item its component address, content hash and pixel
 * bounds, then looks the address up among the entries kept from the last call. The bounds of
 * whatever appeared, changed, lost its place in the order or went away pass through grow(), which
 * merges them. The new entries then replace the old ones, so the caller must draw what one call
 * reports before relying on the next.
 */
#include "platform/engine/sdl/damage.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace engine::sdl {

namespace {

constexpr int kMarginPixels = 2;          // antialiased edges and rounding
constexpr float kWholeScreenShare = 0.6f; // above this a partial redraw saves nothing

constexpr std::size_t kMostRects = 6;

/// Adds a rectangle to a short list, merging the ones that touch.
void grow(std::vector<SDL_Rect>& rects, SDL_Rect r) {
    // itemBounds() returns an empty rectangle for an off-screen item, which therefore adds no
    // damage.
    if (r.w <= 0 || r.h <= 0) {
        return;
    }
    for (bool merged = true; merged;) {
        // A union can reach rectangles that the smaller one missed, so the scan restarts after a
        // merge. Each merge shortens the list by one, which ends the loop.
        merged = false;
        for (auto it = rects.begin(); it != rects.end(); ++it) {
            // Rectangles less than 8 pixels apart count as touching: one that starts at x = 105
            // joins one that ends at 100.
            const SDL_Rect padded{it->x - 8, it->y - 8, it->w + 16, it->h + 16};
            if (SDL_HasIntersection(&padded, &r) == SDL_TRUE) {
                SDL_UnionRect(&*it, &r, &r);
                rects.erase(it);
                merged = true;
                break;
            }
        }
    }
    rects.push_back(r);
    if (rects.size() > kMostRects) {
        SDL_Rect all = rects.front();
        for (const SDL_Rect& other : rects) {
            SDL_UnionRect(&all, &other, &all);
        }
        rects.assign(1, all);
    }
}

} // namespace

SDL_Rect itemBounds(const DrawItem& item, const CanvasLayout& layout, SDL_Rect output) {
    Vec2 min = item.min;
    Vec2 size = item.size;
    if (item.kind == DrawItem::Kind::Text && item.text != nullptr) {
        // A word longer than its rectangle runs over both sides; lines can run over top and bottom.
        const float glyphs = static_cast<float>(item.text->text.size());
        const float wide = item.text->fontSize * 0.75f * glyphs;
        if (wide > size.x) {
            // The estimate counts bytes, at 0.75 of the font size each. Ten bytes at size 20 give
            // 150; in a rectangle 100 wide the box starts 50 further left and becomes 200 wide,
            // which covers left, right and centred text alike.
            min.x -= wide - size.x;
            size.x += 2 * (wide - size.x);
        }
        const float lines = 1 + static_cast<float>(std::count(item.text->text.begin(),
                                                              item.text->text.end(), '\n'));
        const float tall =
            item.text->fontSize * 1.3f * std::max(lines, size.x > 0 ? wide / size.x : 1.f);
        if (tall > size.y) {
            min.y -= (tall - size.y) / 2;
            size.y = tall;
        }
    }
    float left = 1e9f;
    float top = 1e9f;
    float right = -1e9f;
    float bottom = -1e9f;
    for (const Vec2 corner :
         {min, Vec2{min.x + size.x, min.y}, Vec2{min.x, min.y + size.y}, min + size}) {
        const SDL_FPoint p = layout.toPixels(item.toCanvas.apply(corner));
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Flooring the corner can lose almost a pixel on the far side, hence the extra 1. From 10.6 to
    // 20.4 the floor is 10 and the rounded-up width 10, which would stop at 20.
    const SDL_Rect box{static_cast<int>(std::floor(left)) - kMarginPixels,
                       static_cast<int>(std::floor(top)) - kMarginPixels,
                       static_cast<int>(std::ceil(right - left)) + 2 * kMarginPixels + 1,
                       static_cast<int>(std::ceil(bottom - top)) + 2 * kMarginPixels + 1};
    SDL_Rect clipped{};
    if (SDL_IntersectRect(&box, &output, &clipped) == SDL_FALSE) {
        return {0, 0, 0, 0};
    }
    return clipped;
}

std::vector<SDL_Rect> DamageTracker::update(const std::vector<DrawItem>& items,
                                            const CanvasLayout& layout, SDL_Rect output,
                                            bool everything) {
    std::vector<Entry> current;
    current.reserve(items.size());
    for (const DrawItem& item : items) {
        current.push_back({itemKey(item), itemSignature(item), itemBounds(item, layout, output)});
    }
    std::vector<SDL_Rect> damage;
    if (everything || !havePrevious_) {
        damage.assign(1, output);
    } else {
        std::unordered_map<const void*, std::size_t> before;
        for (std::size_t i = 0; i < previous_.size(); ++i) {
            // Old addresses serve as identity and are not followed, because a component of the
            // last frame may be gone by now.
            before.emplace(previous_[i].key, i);
        }
        std::vector<bool> kept(previous_.size(), false);
        std::size_t lastIndex = 0;
        for (const Entry& e : current) {
            auto it = before.find(e.key);
            if (it == before.end()) {
                grow(damage, e.bounds); // appeared
                continue;
            }
            const Entry& old = previous_[it->second];
            kept[it->second] = true;
            // Of two items that swapped places the later one comes out of order here: redrawing
            // it redraws every overlap whose order changed.
            const bool outOfOrder = it->second < lastIndex;
            // If A, B becomes B, A, then B raises lastIndex to 1 and A, found at 0, is the one
            // redrawn.
            lastIndex = std::max(lastIndex, it->second);
            if (old.hash != e.hash || outOfOrder) {
                // The old place must be uncovered and the new one painted. The hash is in canvas
                // units, so a changed layout does not show here and needs `everything`.
                grow(damage, old.bounds);
                grow(damage, e.bounds);
            }
        }
        for (std::size_t i = 0; i < previous_.size(); ++i) {
            if (!kept[i]) {
                grow(damage, previous_[i].bounds); // went away
            }
        }
        float area = 0;
        for (const SDL_Rect& r : damage) {
            area += static_cast<float>(r.w) * static_cast<float>(r.h);
        }
        if (area >
            kWholeScreenShare * static_cast<float>(output.w) * static_cast<float>(output.h)) {
            damage.assign(1, output);
        }
    }
    previous_ = std::move(current);
    havePrevious_ = true;
    return damage;
}

} // namespace engine::sdl
