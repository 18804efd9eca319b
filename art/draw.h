#pragma once
// Drawing helpers shared by the picture families: colours, paths, gradients, soft shadows.

#include <cairo.h>

#include <functional>
#include <string_view>

namespace art {

/// A colour with components 0..1.
struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

/// A colour from 0..255 components.
constexpr Rgb rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}
Rgb mix(Rgb a, Rgb b, double t);
inline Rgb lighter(Rgb c, double t) {
    return mix(c, {1, 1, 1}, t);
}
inline Rgb darker(Rgb c, double t) {
    return mix(c, {0, 0, 0}, t);
}

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void addStop(cairo_pattern_t* p, double offset, Rgb c, double alpha = 1.0);

/// Sets a vertical linear gradient from top (at y0) to bottom (at y1) as the source.
void setVerticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom);
/// Sets a radial gradient: inner colour at (cx, cy), outer colour at radius r.
void setRadialGradient(cairo_t* cr, double cx, double cy, double r, Rgb inner, Rgb outer);

void roundedRectPath(cairo_t* cr, double x, double y, double w, double h, double radius);
void circlePath(cairo_t* cr, double cx, double cy, double r);
void ellipsePath(cairo_t* cr, double cx, double cy, double rx, double ry);
/// A star with the given number of points; the first point looks up, turned by rotation.
void starPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double rotation = 0);
/// A heart fitting a box of the given size centred at (cx, cy).
void heartPath(cairo_t* cr, double cx, double cy, double size);

/// Builds a path in the current user space of cr.
using PathFn = std::function<void(cairo_t*)>;
/// Paints a blurred copy of a shape (offset by dx, dy in device pixels) as a soft shadow.
void softShadow(cairo_t* cr, const PathFn& shape, double blurPx, double dx, double dy, Rgb colour,
                double alpha);
/// Fills the current path with a vertical gradient between y0 and y1, then strokes it.
void fillAndOutline(cairo_t* cr, Rgb top, Rgb bottom, double y0, double y1, Rgb line,
                    double width = 3);

/// Fills the current path with a glossy top highlight: a white gradient over its upper part.
void glossOver(cairo_t* cr, double yTop, double yBottom, double alpha);

/// Maps a design box of boxW x boxH units, centred and uniformly scaled, onto w x h pixels.
void fitBox(cairo_t* cr, double w, double h, double boxW, double boxH);
/// Device pixels per user unit along x under the current transform.
double pixelsPerUnit(cairo_t* cr);

/// How strokedText() paints: a gradient stroke over a wider outline stroke.
struct TextLook {
    Rgb top{1, 1, 1};
    Rgb bottom{1, 1, 1};
    Rgb outline{0, 0, 0};
    double weight = 0.16;      // stroke width as a share of the height
    double outlineWidth = 1.5; // in user units
};
/// Capital letters and digits of badges and the logo (1-4, A B I L M O P R T V), centred at
/// (cx, cy) with the given cap height. Other characters leave a gap.
void strokedText(cairo_t* cr, std::string_view text, double cx, double cy, double height,
                 const TextLook& look);

} // namespace art
