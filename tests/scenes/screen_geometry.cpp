/*
 * Turns draw items into canvas rectangles and compares them. A picture's box comes from carrying
 * its layout rectangle through the item's transform; a text's box comes from measuring the
 * rendered string and then carrying that through the same transform. The ruler keeps the fonts it
 * has opened for its whole life, so one ruler can serve many measurements cheaply.
 */
#include "screen_geometry.h"

#include "platform/engine/ui/text.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace layout {

namespace {

// The fonts the window's painter opens.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

} // namespace

bool inside(const Box& inner, const Box& outer, float slack) {
    return inner.left >= outer.left - slack && inner.right <= outer.right + slack &&
           inner.bottom >= outer.bottom - slack && inner.top <= outer.top + slack;
}

// The shared width and height are negative for boxes that lie apart and 0 for boxes that touch.
// Both must exceed the slack, so boxes in line on one axis only do not count.
bool overlap(const Box& a, const Box& b, float slack) {
    const float x = std::min(a.right, b.right) - std::max(a.left, b.left);
    const float y = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
    return x > slack && y > slack;
}

std::string describe(const Box& box) {
    char text[96];
    std::snprintf(text, sizeof text, "[x %.0f..%.0f, y %.0f..%.0f]", box.left, box.right,
                  box.bottom, box.top);
    return text;
}

namespace {

// The upright box around a transformed rectangle. All four corners are needed, since after a turn
// any of them can be the outermost.
Box bounds(const engine::Affine& m, engine::Vec2 low, engine::Vec2 high) {
    const engine::Vec2 corners[4] = {m.apply(low), m.apply({high.x, low.y}), m.apply(high),
                                     m.apply({low.x, high.y})};
    Box box{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const engine::Vec2& c : corners) {
        box.left = std::min(box.left, c.x);
        box.right = std::max(box.right, c.x);
        box.bottom = std::min(box.bottom, c.y);
        box.top = std::max(box.top, c.y);
    }
    return box;
}

float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

} // namespace

Box itemBox(const engine::sdl::DrawItem& item) {
    return bounds(item.toCanvas, item.min, {item.min.x + item.size.x, item.min.y + item.size.y});
}

// The lengths of the transform's two axes give the scale without the turn. A picture of 100 by 100
// turned by 45 degrees stays 100 wide here, while itemBox gives about 141.
Box roundItemBox(const engine::sdl::DrawItem& item) {
    const engine::Affine& m = item.toCanvas;
    const engine::Vec2 centre =
        m.apply({item.min.x + item.size.x / 2, item.min.y + item.size.y / 2});
    const float halfWidth = length(m.a, m.b) * item.size.x / 2;
    const float halfHeight = length(m.c, m.d) * item.size.y / 2;
    return {centre.x - halfWidth, centre.y - halfHeight, centre.x + halfWidth,
            centre.y + halfHeight};
}

TextRuler::TextRuler() {
    // Uses the font library if it is already running and starts it otherwise. Font files are
    // opened later, on first use.
    ready_ = TTF_WasInit() != 0 || TTF_Init() == 0;
}

TextRuler::~TextRuler() {
    for (auto& [key, f] : fonts_) {
        if (f != nullptr) {
            TTF_CloseFont(f);
        }
    }
}

// Opens each size and weight once and keeps it; the map owns the font, so callers must not close
// it. A failed opening is kept as null and not tried again.
TTF_Font* TextRuler::font(int pixelSize, bool bold) {
    const auto key = std::make_pair(pixelSize, bold);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        const std::string path =
            std::string(kFontDir) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
        it = fonts_.emplace(key, TTF_OpenFont(path.c_str(), pixelSize)).first;
    }
    return it->second;
}

Box TextRuler::extent(const engine::sdl::DrawItem& item) {
    const engine::Text& label = *item.text;
    const engine::Affine& m = item.toCanvas;
    // As the painter does: the font size in pixels of the canvas, wrapped at the box's width.
    const float unitsX = length(m.a, m.b);
    const float unitsY = length(m.c, m.d);
    // The transform's vertical scale counts too: size 24 at a scale of 1.5 is measured at 36
    // pixels.
    const int pixelSize = static_cast<int>(std::lround(label.fontSize * unitsY));
    TTF_Font* f = ready_ && pixelSize >= 4 ? font(pixelSize, label.bold) : nullptr;
    if (f == nullptr || label.text.empty() || unitsX <= 0) {
        return {};
    }
    const int wrapWidth = std::max(0, static_cast<int>(item.size.x * unitsX));
    int w = 0;
    int h = 0;
    TTF_SizeUTF8(f, label.text.c_str(), &w, &h);
    // The plain measurement treats the text as a single line, so a text with a line break or one
    // wider than its box is rendered wrapped, and the size of that picture is taken.
    if (label.text.find('\n') != std::string::npos || (wrapWidth > 0 && w > wrapWidth)) {
        const SDL_Color white{255, 255, 255, 255};
        if (SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(f, label.text.c_str(), white,
                                                                  static_cast<Uint32>(wrapWidth))) {
            w = surface->w;
            h = surface->h;
            SDL_FreeSurface(surface);
        }
    }
    // Back from pixels to the item's own units, because bounds applies the scale again.
    const float width = static_cast<float>(w) / unitsX;
    const float height = static_cast<float>(h) / unitsY;
    float x = item.min.x + (item.size.x - width) / 2;
    if (label.align == engine::TextAlign::Left) {
        x = item.min.x;
    } else if (label.align == engine::TextAlign::Right) {
        x = item.min.x + item.size.x - width;
    }
    const float y = item.min.y + (item.size.y - height) / 2;
    return bounds(m, {x, y}, {x + width, y + height});
}

} // namespace layout
