// UI pieces: panels, buttons, windows, bubbles and backgrounds. They are drawn straight in
// pixels at the requested size (not scaled from a design box), so corners stay round and edges
// crisp however the piece is stretched.

#include "art/art.h"
#include "art/catalogue.h"
#include "art/draw.h"
#include "art/sprite_keys.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace art {

namespace {

// Draws interface pieces with cairo, deriving margins, corner radii and line widths from the
// requested pixel size. Many painters start from a frame set in from the edges, then lay down
// shadow, fill and outline in that order, because later layers cover earlier ones. The context's
// current path is the shared state: filling or stroking consumes it, so a shape is traced again
// for the next layer. A table ties names to painters, and the catalogue is filled from it. The
// measuring functions at the end use the same frame helpers as the painters, so their boxes match
// what is drawn.
constexpr double kPi = std::numbers::pi;

/// The drawable area inside the margin left for a shadow, and its corner radius.
struct Frame {
    double x, y, w, h, radius, shadow;
};

// The margin follows the shorter side and stays between 1 and 24 pixels. The top gets 0.6 of it
// and the bottom 1.4, leaving more room below, where the shadow falls. With a radius share of
// 0.12, a 200 x 100 piece has a shadow of 6, so the frame starts at (6, 3.6), measures 188 x 88
// and has a radius of 10.56.
Frame frameOf(double w, double h, double radiusShare, double shadowShare = 0.06) {
    const double m = std::min(w, h);
    const double shadow = std::clamp(m * shadowShare, 1.0, 24.0);
    Frame f{shadow, shadow * 0.6, w - 2 * shadow, h - 2 * shadow, 0, shadow};
    // The cap of 48 pixels keeps corners from growing with very large pieces. A share of 0.5
    // therefore gives fully rounded ends only while the frame's shorter side is at most 96 pixels.
    f.radius = std::min(std::min(f.w, f.h) * radiusShare, 48.0);
    return f;
}

// Reducing the radius by the same inset keeps the inner outline parallel to the outer one around
// the corners. An inset larger than the radius gives square corners instead of a negative radius.
void framePath(cairo_t* cr, const Frame& f, double inset = 0) {
    roundedRectPath(cr, f.x + inset, f.y + inset, f.w - 2 * inset, f.h - 2 * inset,
                    std::max(0.0, f.radius - inset));
}

void dropShadow(cairo_t* cr, const Frame& f, double alpha) {
    softShadow(
        cr, [&f](cairo_t* c) { framePath(c, f); }, f.shadow, 0, f.shadow * 0.5, {0, 0, 0}, alpha);
}

// Strokes the path already on the context and clears it, so the caller must trace a shape first.
// Cairo centres the line on the path, which is why callers inset by half the width to keep the
// whole line inside the frame.
void stroke(cairo_t* cr, Rgb c, double alpha, double width) {
    setColour(cr, c, alpha);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Shared by the painter and panelFace; changing the shares here moves both together.
Frame panelFrameOf(double w, double h) {
    return frameOf(w, h, 0.12);
}

void panel(cairo_t* cr, double w, double h, bool dark) {
    const Frame f = panelFrameOf(w, h);
    dropShadow(cr, f, dark ? 0.5 : 0.35);
    framePath(cr, f);
    if (dark) {
        cairo_pattern_t* p = cairo_pattern_create_linear(0, f.y, 0, f.y + f.h);
        cairo_pattern_add_color_stop_rgba(p, 0, 0.16, 0.18, 0.32, 0.92);
        cairo_pattern_add_color_stop_rgba(p, 1, 0.07, 0.08, 0.18, 0.92);
        cairo_set_source(cr, p);
        // The context holds its own reference to the pattern once it is the source, so dropping
        // this one here frees nothing still in use.
        cairo_pattern_destroy(p);
    } else {
        setVerticalGradient(cr, f.y, f.y + f.h, rgb(255, 255, 255), rgb(226, 232, 244));
    }
    cairo_fill(cr);
    const double line = std::max(1.0, std::min(w, h) * 0.012);
    framePath(cr, f, line / 2);
    stroke(cr, dark ? rgb(130, 150, 230) : rgb(170, 180, 206), dark ? 0.7 : 1.0, line);
    // The second line sits directly inside the first. With a line of 2.4 pixels, the outer one
    // covers 0 to 2.4 from the frame's edge and this one 2.4 to 4.8.
    framePath(cr, f, line * 1.5);
    stroke(cr, {1, 1, 1}, dark ? 0.12 : 0.8, line);
}

// Paints from back to front: shadow, dark body, shorter face, gloss, outline. All shades derive
// from the one colour passed in, so a new button colour needs only a new table entry.
void button(cairo_t* cr, double w, double h, Rgb c) {
    const Frame f = frameOf(w, h, 0.35, 0.05);
    const double lip = std::max(1.5, f.h * 0.08);
    dropShadow(cr, f, 0.35);
    // The darker lip under the face makes the button stand up.
    framePath(cr, f);
    setColour(cr, darker(c, 0.4));
    cairo_fill(cr);
    Frame face = f;
    // Only the height shrinks, so the body shows along the bottom alone. At 200 x 100 the frame is
    // 90 high, the lip 7.2 and the face 82.8.
    face.h -= lip;
    framePath(cr, face);
    setVerticalGradient(cr, face.y, face.y + face.h, lighter(c, 0.3), darker(c, 0.05));
    cairo_fill(cr);
    Frame gloss = face;
    const double inset = std::max(1.0, face.h * 0.08);
    gloss.x += inset;
    gloss.y += inset * 0.6;
    gloss.w -= 2 * inset;
    gloss.h = face.h * 0.45;
    // Taking the inset off the radius keeps the gloss corners in line with those of the face
    // around it.
    gloss.radius = std::max(0.0, face.radius - inset);
    framePath(cr, gloss);
    glossOver(cr, gloss.y, gloss.y + gloss.h, 0.5);
    framePath(cr, f);
    stroke(cr, darker(c, 0.55), 1, std::max(1.0, std::min(w, h) * 0.025));
}

// The painter and windowArea must both start from this frame, or content would be placed off the
// drawn window.
Frame windowFrameOf(double w, double h) {
    return frameOf(w, h, 0.07, 0.04);
}

// The band keeps one share of the window at every scale: a limit in pixels would make it
// cover the content of a window drawn small and leave no room for the title of one drawn large.
double windowBand(const Frame& f) {
    // The width term takes over in tall, narrow windows: a 300 x 800 frame gets a band of 75
    // rather than 128. The floor of 12 pixels applies only to very small ones.
    return std::max(12.0, std::min(f.h * 0.16, f.w * 0.25));
}

/// The gold line under the header band.
double windowBandLine(double band) {
    return std::max(1.0, band * 0.05);
}

// Used both as the stroke width and as the margin windowArea keeps clear, so text and content do
// not run under the border.
double windowBorder(double w, double h) {
    return std::max(1.5, std::min(w, h) * 0.012);
}

void window(cairo_t* cr, double w, double h) {
    const Frame f = windowFrameOf(w, h);
    dropShadow(cr, f, 0.45);
    framePath(cr, f);
    setVerticalGradient(cr, f.y, f.y + f.h, rgb(250, 252, 255), rgb(222, 230, 246));
    cairo_fill(cr);
    // Header band across the top.
    const double band = windowBand(f);
    // The band and gold line are plain rectangles, so they are clipped to the rounded frame to
    // keep their corners from sticking out. The save and restore pair limits the clip to the
    // header.
    cairo_save(cr);
    framePath(cr, f);
    cairo_clip(cr);
    cairo_rectangle(cr, f.x, f.y, f.w, band);
    setVerticalGradient(cr, f.y, f.y + band, rgb(120, 110, 255), rgb(70, 50, 210));
    cairo_fill(cr);
    cairo_rectangle(cr, f.x, f.y, f.w, band * 0.5);
    glossOver(cr, f.y, f.y + band * 0.5, 0.3);
    cairo_rectangle(cr, f.x, f.y + band, f.w, windowBandLine(band));
    setColour(cr, rgb(255, 200, 60));
    cairo_fill(cr);
    cairo_restore(cr);
    const double line = windowBorder(w, h);
    // Drawn after the clip is lifted and after the header, so that the border runs over the ends
    // of the band.
    framePath(cr, f, line / 2);
    stroke(cr, rgb(60, 40, 170), 1, line);
}

void bubble(cairo_t* cr, double w, double h) {
    Frame f = frameOf(w, h, 0.3, 0.05);
    const double tail = f.h * 0.22;
    // The tail's height comes out of the body, so both together still fit the original frame. At
    // 200 x 100 the frame's 90 pixels split into a body of 70.2 and a tail of 19.8.
    f.h -= tail;
    // One closure serves the shadow and the fill, so the two outlines cannot drift apart. It reads
    // the frame by reference, after the body has been shortened.
    auto shape = [&f, tail](cairo_t* c) {
        framePath(c, f);
        // The tail starts one pixel inside the body, so no seam shows between them.
        cairo_move_to(c, f.x + f.w * 0.16, f.y + f.h - 1);
        cairo_line_to(c, f.x + f.w * 0.1, f.y + f.h + tail);
        cairo_line_to(c, f.x + f.w * 0.34, f.y + f.h - 1);
        cairo_close_path(c);
    };
    softShadow(cr, shape, f.shadow, 0, f.shadow * 0.5, {0, 0, 0}, 0.3);
    shape(cr);
    setVerticalGradient(cr, f.y, f.y + f.h + tail, rgb(255, 255, 255), rgb(232, 238, 248));
    cairo_fill(cr);
    framePath(cr, f);
    stroke(cr, rgb(180, 190, 214), 1, std::max(1.0, std::min(w, h) * 0.015));
}

void clockRing(cairo_t* cr, double w, double h) {
    const double cx = w / 2;
    const double cy = h / 2;
    const double r = std::min(w, h) / 2;
    const double thick = r * 0.16;
    cairo_new_sub_path(cr);
    // The radius is that of the line's middle. At 100 x 100 the ring is 8 thick and centred at
    // 45.5, so its outer edge lies at 49.5, half a pixel inside the picture.
    cairo_arc(cr, cx, cy, r - thick / 2 - 0.5, 0, 2 * kPi);
    cairo_set_line_width(cr, thick);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx, cy - r, cx, cy + r);
    addStop(p, 0, rgb(140, 255, 120));
    addStop(p, 1, rgb(20, 190, 60));
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    // Cairo's angles grow clockwise from the right with y pointing down, so 1.1 to 1.9 pi passes
    // over the top. This puts the highlight on the upper part of the ring, near its outer edge.
    cairo_arc(cr, cx, cy, r - thick * 0.3 - 0.5, kPi * 1.1, kPi * 1.9);
    cairo_set_line_width(cr, thick * 0.25);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, {1, 1, 1}, 0.5);
    cairo_stroke(cr);
}

void diceBackground(cairo_t* cr, double w, double h) {
    const Frame f = frameOf(w, h, 0.22, 0.05);
    dropShadow(cr, f, 0.3);
    framePath(cr, f);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, f.y, 0, f.y + f.h);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.82, 0.86, 0.95, 0.85);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    const double line = std::max(1.0, std::min(w, h) * 0.03);
    framePath(cr, f, line / 2);
    stroke(cr, rgb(255, 200, 60), 1, line);
}

void avatarFrame(cairo_t* cr, double w, double h) {
    const double cx = w / 2;
    const double cy = h / 2;
    // The 0.96 leaves a narrow margin for the shadow outside the ring.
    const double r = std::min(w, h) / 2 * 0.96;
    const double thick = r * 0.14;
    softShadow(
        cr,
        [&](cairo_t* c) {
            circlePath(c, cx, cy, r);
            circlePath(c, cx, cy, r - thick);
            // With the even-odd rule the inner circle cuts a hole, so the shadow too is cast by a
            // ring and not by a full disc.
            cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
        },
        thick * 0.5, 0, thick * 0.25, {0, 0, 0}, 0.4);
    circlePath(cr, cx, cy, r);
    circlePath(cr, cx, cy, r - thick);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
    addStop(p, 0, rgb(255, 246, 170));
    addStop(p, 0.5, rgb(240, 170, 30));
    addStop(p, 1, rgb(180, 100, 10));
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    // The fill rule stays on the context until changed, so the default is put back for whatever is
    // filled next.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Each edge line is centred half a pixel inside the gold, one at the outer rim and one at the
    // hole.
    for (double rr : {r - 0.5, r - thick + 0.5}) {
        circlePath(cr, cx, cy, rr);
        stroke(cr, rgb(130, 70, 0), 1, std::max(1.0, thick * 0.12));
    }
}

void badge(cairo_t* cr, double w, double h) {
    Frame f = frameOf(w, h, 0.5, 0.04);
    dropShadow(cr, f, 0.35);
    framePath(cr, f);
    setVerticalGradient(cr, f.y, f.y + f.h, rgb(255, 100, 100), rgb(220, 20, 30));
    cairo_fill(cr);
    // The white line is wider than its inset suggests: at 100 x 100 it is 7 wide and centred 4 in,
    // so it covers 0.5 to 7.5 and leaves a sliver of red outside.
    framePath(cr, f, std::max(1.0, std::min(w, h) * 0.04));
    stroke(cr, {1, 1, 1}, 1, std::max(1.0, std::min(w, h) * 0.07));
}

void toast(cairo_t* cr, double w, double h) {
    const Frame f = frameOf(w, h, 0.5, 0.06);
    dropShadow(cr, f, 0.35);
    framePath(cr, f);
    cairo_set_source_rgba(cr, 0.1, 0.11, 0.18, 0.88);
    cairo_fill(cr);
    framePath(cr, f, 1);
    stroke(cr, {1, 1, 1}, 0.25, std::max(1.0, std::min(w, h) * 0.03));
}

void inputField(cairo_t* cr, double w, double h) {
    const Frame f = frameOf(w, h, 0.25, 0.03);
    framePath(cr, f);
    setColour(cr, {1, 1, 1});
    cairo_fill(cr);
    // A soft inner shadow along the top edge reads as a sunken field.
    cairo_save(cr);
    framePath(cr, f);
    // Painting covers the whole clip area, so without this clip the shading would spill past the
    // rounded corners. Below the gradient's end its last colour continues, which is fully
    // transparent.
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, f.y, 0, f.y + f.h * 0.35);
    cairo_pattern_add_color_stop_rgba(p, 0, 0.3, 0.35, 0.5, 0.25);
    cairo_pattern_add_color_stop_rgba(p, 1, 0.3, 0.35, 0.5, 0);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_paint(cr);
    cairo_restore(cr);
    framePath(cr, f, 0.5);
    stroke(cr, rgb(150, 160, 190), 1, std::max(1.0, std::min(w, h) * 0.04));
}

// Full-screen backgrounds: a gradient, a soft central light and a faint pattern.
void background(cairo_t* cr, double w, double h, Rgb top, Rgb bottom, int motif) {
    setVerticalGradient(cr, 0, h, top, bottom);
    cairo_paint(cr);
    // The longer side sets the radii, so the light and the vignette stay circular on portrait and
    // landscape screens alike.
    const double m = std::max(w, h);
    cairo_pattern_t* light =
        cairo_pattern_create_radial(w / 2, h * 0.4, 0, w / 2, h * 0.4, m * 0.6);
    cairo_pattern_add_color_stop_rgba(light, 0, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(light, 1, 1, 1, 1, 0);
    cairo_set_source(cr, light);
    cairo_paint(cr);
    cairo_pattern_destroy(light);
    if (motif == 0) {
        // Sunburst rays from behind the logo.
        const int rays = 18;
        for (int i = 0; i < rays; i += 1) {
            const double a0 = i * 2 * kPi / rays;
            cairo_move_to(cr, w / 2, h * 0.4);
            // Each ray spans 10 degrees and is followed by a gap of 10. The radius of 1.5 times
            // the longer side reaches beyond the farthest corner, so the arcs' ends stay out of
            // view.
            cairo_arc(cr, w / 2, h * 0.4, m * 1.5, a0, a0 + kPi / rays);
            cairo_close_path(cr);
        }
        setColour(cr, {1, 1, 1}, 0.07);
        // All rays are filled as one path, so the faint white is applied once and does not build
        // up where they meet at the centre.
        cairo_fill(cr);
    }
    const double cell = std::max(8.0, std::min(w, h) / 7);
    int i = 0;
    for (double y = cell / 2; y < h + cell; y += cell) {
        // Odd rows start half a cell further right, which staggers the pattern. With a cell of
        // 100, even rows begin at 50, 200, 350 and odd ones at 100, 250, 400. Running one cell
        // past the edge lets shapes be cut off there instead of stopping short.
        for (double x = (i % 2 ? cell : cell / 2); x < w + cell; x += cell * 1.5) {
            if (motif == 0) {
                starPath(cr, x, y, cell * 0.14, cell * 0.06, 4);
            } else if (motif == 1) {
                roundedRectPath(cr, x - cell * 0.15, y - cell * 0.15, cell * 0.3, cell * 0.3,
                                cell * 0.07);
            } else {
                circlePath(cr, x, y, cell * 0.09);
            }
        }
        ++i;
    }
    setColour(cr, {1, 1, 1}, 0.09);
    cairo_fill(cr);
    // Vignette.
    cairo_pattern_t* v = cairo_pattern_create_radial(w / 2, h / 2, m * 0.3, w / 2, h / 2, m * 0.75);
    cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.35);
    cairo_set_source(cr, v);
    cairo_paint(cr);
    cairo_pattern_destroy(v);
}

using UiFn = std::function<void(cairo_t*, double w, double h)>;

/// Drawing function of every UI piece, by name.
const std::map<std::string_view, UiFn>& pieces() {
    using namespace std::placeholders;
    // Built once, on the first call. The keys are views of string literals, which live as long as
    // the program; a key made from a temporary string would dangle. Binding the colours and flags
    // gives all entries the same three-argument form.
    static const std::map<std::string_view, UiFn> all = {
        {"panel", std::bind(panel, _1, _2, _3, false)},
        {"panel_dark", std::bind(panel, _1, _2, _3, true)},
        {"button_green", std::bind(button, _1, _2, _3, rgb(60, 200, 70))},
        {"button_blue", std::bind(button, _1, _2, _3, rgb(40, 130, 250))},
        {"button_red", std::bind(button, _1, _2, _3, rgb(240, 60, 60))},
        {"button_grey", std::bind(button, _1, _2, _3, rgb(150, 158, 176))},
        {"window", window},
        {"bubble", bubble},
        {"clock_ring", clockRing},
        {"dice_background", diceBackground},
        {"avatar_frame", avatarFrame},
        {"badge", badge},
        {"toast", toast},
        {"input_field", inputField},
        {"splash", std::bind(background, _1, _2, _3, rgb(120, 60, 230), rgb(30, 20, 110), 0)},
        {"menu_background",
         std::bind(background, _1, _2, _3, rgb(50, 150, 255), rgb(20, 50, 160), 1)},
        {"table_background",
         std::bind(background, _1, _2, _3, rgb(40, 150, 90), rgb(10, 70, 40), 2)},
    };
    return all;
}

} // namespace

// Registers the painters under keys made from their table names, so a new piece needs only an
// entry in that table.
void addUiSprites(SpriteCatalogue& catalogue) {
    for (const auto& [name, draw] : pieces()) {
        catalogue.add(uiKey(name), draw);
    }
}

// Gives the panel's edges without the shadow margin, as left, top, right, bottom. A 200 x 100
// panel yields 6, 3.6, 194, 91.6.
PixelBox panelFace(double w, double h) {
    const Frame f = panelFrameOf(w, h);
    return {f.x, f.y, f.x + f.w, f.y + f.h};
}

// Returns the header box first, then the content box below the gold line. For 600 x 800 the band
// is 120.32, the line about 6 and the border 7.2, so the header runs from y 21.6 to 134.72 and the
// content from about 140.7 to 759.2.
WindowArea windowArea(double w, double h) {
    const Frame f = windowFrameOf(w, h);
    const double band = windowBand(f);
    const double border = windowBorder(w, h);
    const double headerBottom = f.y + band + windowBandLine(band);
    return {{f.x + border, f.y + border, f.x + f.w - border, f.y + band},
            {f.x + border, headerBottom, f.x + f.w - border, f.y + f.h - border}};
}

} // namespace art
