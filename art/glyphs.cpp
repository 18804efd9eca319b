// A few stroked letters and digits for badges and the logo. Drawn as our own vector strokes
// rather than with a font, so pictures look the same on every machine and need no font files.

#include "art/draw.h"

#include <string_view>

namespace art {

namespace {

/// Width of a glyph in units of its height.
double glyphWidth(char c) {
    // Characters without a case count as 0.6 wide even if glyphPath draws nothing for them, which
    // leaves the gap. A new glyph of another width needs an entry here as well as its strokes
    // there.
    switch (c) {
    case 'I':
        return 0.2;
    case '1':
        return 0.42;
    case 'M':
        return 0.66;
    case ' ':
        return 0.3;
    default:
        return 0.6;
    }
}

// Adds the strokes of one glyph, its box (0, 0)-(width, 1) mapped by the current transform.
void glyphPath(cairo_t* cr, char c) {
    // Short names for the pen moves: m starts a new stroke, l draws a line and q a cubic curve.
    // Nothing is painted here, so the strokes of a whole text gather in one path.
    auto m = [cr](double x, double y) { cairo_move_to(cr, x, y); };
    auto l = [cr](double x, double y) { cairo_line_to(cr, x, y); };
    auto q = [cr](double x1, double y1, double x2, double y2, double x3, double y3) {
        cairo_curve_to(cr, x1, y1, x2, y2, x3, y3);
    };
    switch (c) {
    case '1':
        m(0.06, 0.22);
        l(0.28, 0.02);
        l(0.28, 0.98);
        break;
    case '2':
        m(0.05, 0.25);
        q(0.05, -0.05, 0.55, -0.05, 0.55, 0.27);
        q(0.55, 0.5, 0.05, 0.7, 0.04, 0.98);
        l(0.57, 0.98);
        break;
    case '3':
        m(0.05, 0.14);
        q(0.2, -0.05, 0.55, 0.0, 0.52, 0.25);
        q(0.5, 0.45, 0.3, 0.47, 0.25, 0.47);
        q(0.62, 0.47, 0.62, 0.98, 0.3, 0.98);
        q(0.15, 0.98, 0.05, 0.93, 0.03, 0.86);
        break;
    case '4':
        m(0.44, 0.98);
        l(0.44, 0.02);
        l(0.02, 0.7);
        l(0.6, 0.7);
        break;
    case 'A':
        m(0.02, 0.98);
        l(0.3, 0.02);
        l(0.58, 0.98);
        // The pen lifts and the crossbar starts as a separate stroke between the two legs.
        m(0.12, 0.66);
        l(0.48, 0.66);
        break;
    case 'B':
        m(0.05, 0.98);
        l(0.05, 0.02);
        l(0.3, 0.02);
        q(0.56, 0.02, 0.56, 0.48, 0.3, 0.48);
        l(0.05, 0.48);
        m(0.3, 0.48);
        q(0.62, 0.48, 0.62, 0.98, 0.3, 0.98);
        l(0.05, 0.98);
        break;
    case 'I':
        m(0.1, 0.02);
        l(0.1, 0.98);
        break;
    case 'L':
        m(0.05, 0.02);
        l(0.05, 0.98);
        l(0.52, 0.98);
        break;
    case 'M':
        m(0.03, 0.98);
        l(0.03, 0.02);
        l(0.33, 0.6);
        l(0.63, 0.02);
        l(0.63, 0.98);
        break;
    case 'O':
        ellipsePath(cr, 0.3, 0.5, 0.27, 0.48);
        break;
    case 'P':
        m(0.05, 0.98);
        l(0.05, 0.02);
        l(0.3, 0.02);
        q(0.62, 0.02, 0.62, 0.52, 0.3, 0.52);
        l(0.05, 0.52);
        break;
    case 'R':
        m(0.05, 0.98);
        l(0.05, 0.02);
        l(0.3, 0.02);
        q(0.62, 0.02, 0.62, 0.52, 0.3, 0.52);
        l(0.05, 0.52);
        m(0.3, 0.52);
        l(0.58, 0.98);
        break;
    case 'T':
        m(0.02, 0.02);
        l(0.58, 0.02);
        m(0.3, 0.02);
        l(0.3, 0.98);
        break;
    case 'V':
        m(0.02, 0.02);
        l(0.3, 0.98);
        l(0.58, 0.02);
        break;
    default:
        break;
    }
}

} // namespace

void strokedText(cairo_t* cr, std::string_view text, double cx, double cy, double height,
                 const TextLook& look) {
    const double weight = height * look.weight;
    // Strokes stick out of the glyph box by up to half their weight on each side, so adding the
    // full weight keeps about 0.12 of the height clear between neighbours.
    const double gap = height * 0.12 + weight;
    double width = 0;
    for (char c : text) {
        width += glyphWidth(c) * height + gap;
    }
    // The loop added a gap after every glyph, including the last. "VIP" at height 30 and weight
    // 0.2 has gaps of 9.6 and comes to 42 + 2 * 9.6 = 61.2 units.
    width -= gap;
    cairo_save(cr);
    // Drops any path the caller left, which would otherwise be stroked with the text; cairo_save
    // does not protect it.
    cairo_new_path(cr);
    double x = cx - width / 2;
    const double top = cy - height / 2;
    for (char c : text) {
        cairo_save(cr);
        cairo_translate(cr, x, top);
        // The scale is undone after each glyph, before any stroking, so line widths stay in the
        // caller's units.
        cairo_scale(cr, height, height);
        glyphPath(cr, c);
        cairo_restore(cr);
        x += glyphWidth(c) * height + gap;
    }
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, look.outline);
    // A stroke is centred on its path, so the extra width is doubled to show outlineWidth on
    // either side.
    cairo_set_line_width(cr, weight + 2 * look.outlineWidth);
    // The outline of the whole text goes down before the coloured strokes, so no letter's outline
    // can cover its neighbour. The path is kept for that second stroke.
    cairo_stroke_preserve(cr);
    setVerticalGradient(cr, top, top + height, look.top, look.bottom);
    cairo_set_line_width(cr, weight);
    cairo_stroke(cr);
    cairo_restore(cr);
}

} // namespace art
