#pragma once
// Where pictures and texts land on the canvas, read from the real draw list, at one pixel per
// canvas unit. A text's room is measured with the window's own font and wrapping, so a label
// that would spill out of its place shows here as it does on screen.

#include "platform/engine/sdl/draw_list.h"

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

namespace layout {

/// An axis-aligned rectangle in canvas units, y upwards.
struct Box {
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;

    float width() const { return right - left; }
    float height() const { return top - bottom; }
};

/// True when `inner` lies within `outer`, allowing `slack` units of rounding.
bool inside(const Box& inner, const Box& outer, float slack = 0.5f);
/// True when the two rectangles share more than `slack` units in both directions.
bool overlap(const Box& a, const Box& b, float slack = 0.5f);
std::string describe(const Box& box);

/// The canvas rectangle an item's object covers (its layout rectangle, turned and scaled).
Box itemBox(const engine::sdl::DrawItem& item);
/// The same for a picture that may turn: a turning picture has to be round, so its content
/// stays in the unturned rectangle about the same centre.
Box roundItemBox(const engine::sdl::DrawItem& item);

/// Measures texts as the window draws them: the same font files, sizes and wrapping.
class TextRuler {
public:
    TextRuler();
    ~TextRuler();
    TextRuler(const TextRuler&) = delete;
    TextRuler& operator=(const TextRuler&) = delete;

    /// False when the fonts could not be opened (the measurements are then empty).
    bool ready() const { return ready_; }
    /// The canvas rectangle the rendered text of a text item takes.
    Box extent(const engine::sdl::DrawItem& item);

private:
    TTF_Font* font(int pixelSize, bool bold);
    bool ready_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
};

} // namespace layout
