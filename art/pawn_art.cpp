// Pawns: a glossy game piece (base, bell-shaped body, collar, head) in the four player colours
// and six skins, alone or as a blockade pair, plus the neutral shop look and the highlight ring.
// Drawn in a 100 x 100 design box.

#include "art/catalogue.h"
#include "art/draw.h"
#include "art/sprite_keys.h"

#include <cmath>
#include <numbers>

namespace art {

namespace {

// The values are cast from the plain skin numbers 0 to kPawnSkinCount - 1 in addPawnSprites, so
// their order decides which look is registered under which key.
enum Skin { Classic, Star, Crown, Gem, Stripes, Heart };

// Leaves the outline as the current path and paints nothing. drawPiece builds it twice: once to
// fill and clip, once to stroke. The shape mirrors around x = 50 (24 and 76 at the foot, 40 and 60
// at the neck).
void bodyPath(cairo_t* cr) {
    cairo_move_to(cr, 24, 82);
    cairo_curve_to(cr, 26, 66, 38, 60, 40, 46);
    cairo_line_to(cr, 60, 46);
    cairo_curve_to(cr, 62, 60, 74, 66, 76, 82);
    // The bottom follows the front of the base disc, so the body stands on it.
    cairo_curve_to(cr, 70, 89, 30, 89, 24, 82);
    cairo_close_path(cr);
}

void basePath(cairo_t* cr) {
    ellipsePath(cr, 50, 83, 30, 9.5);
}

// A horizontal shading gradient: light on the left, deep on the right.
void setBodyShade(cairo_t* cr, Rgb c, double x0, double x1) {
    // Both ends have y = 0, so the colour changes with x alone. Callers pass the left and right
    // edge of the shape they fill, such as 20 and 80 for the base, so that the whole ramp is used.
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
    addStop(p, 0, lighter(c, 0.25));
    addStop(p, 0.35, lighter(c, 0.05));
    addStop(p, 1, darker(c, 0.35));
    cairo_set_source(cr, p);
    // The context holds its own reference to its source, so this gives up only the local one.
    cairo_pattern_destroy(p);
}

// Strokes the current path and, as cairo_stroke does, clears it. Callers therefore fill with
// cairo_fill_preserve first; a plain cairo_fill would leave nothing to stroke.
void outline(cairo_t* cr, Rgb c, double width = 2.2) {
    setColour(cr, darker(c, 0.55));
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Classic and Stripes share the default round head, since Stripes differs only on the body. The
// Crown head is smaller and lower (its top is at 33 - 13.5 = 19.5 instead of 12.5) to make room
// for drawCrown.
void headPath(cairo_t* cr, Skin skin) {
    switch (skin) {
    case Star:
        starPath(cr, 50, 28, 21, 10, 5);
        break;
    case Gem:
        cairo_move_to(cr, 50, 8);
        cairo_line_to(cr, 66, 22);
        cairo_line_to(cr, 60, 42);
        cairo_line_to(cr, 40, 42);
        cairo_line_to(cr, 34, 22);
        cairo_close_path(cr);
        break;
    case Heart:
        heartPath(cr, 50, 29, 36);
        break;
    case Crown:
        circlePath(cr, 50, 33, 13.5);
        break;
    default:
        circlePath(cr, 50, 29, 16.5);
        break;
    }
}

// Drawn after the head, because the band ends at y = 24 and has to cover the top of the head,
// which begins at 19.5.
void drawCrown(cairo_t* cr) {
    cairo_move_to(cr, 36, 24);
    cairo_line_to(cr, 35, 8);
    cairo_line_to(cr, 43, 15);
    cairo_line_to(cr, 50, 4);
    cairo_line_to(cr, 57, 15);
    cairo_line_to(cr, 65, 8);
    cairo_line_to(cr, 64, 24);
    cairo_close_path(cr);
    setVerticalGradient(cr, 4, 24, rgb(255, 236, 120), rgb(220, 150, 20));
    cairo_fill_preserve(cr);
    outline(cr, rgb(200, 130, 20), 1.6);
    for (double x : {35.0, 50.0, 65.0}) {
        // A ball on each of the three tall points: (35, 8), (50, 4) and (65, 8). These repeat the
        // tips of the path above and must move with them.
        circlePath(cr, x, x == 50.0 ? 4 : 8, 2.4);
    }
    setColour(cr, rgb(255, 250, 220));
    cairo_fill(cr);
}

// One pawn with its base at the bottom of the design box.
void drawPiece(cairo_t* cr, Rgb c, Skin skin) {
    // Everything is painted from back to front: shadow, base, body, collar, head, crown. Each part
    // hides the join with the one before, so the order matters.
    softShadow(
        cr, [](cairo_t* s) { ellipsePath(s, 50, 88, 31, 8); }, pixelsPerUnit(cr) * 4, 0, 0,
        {0, 0, 0}, 0.45);

    // Base: a thick disc.
    ellipsePath(cr, 50, 86, 30, 9.5);
    // This dark disc has the radii of basePath but sits 3 units lower (86 against 83), so a strip
    // of it stays visible at the front as the thickness of the base.
    setColour(cr, darker(c, 0.45));
    cairo_fill(cr);
    basePath(cr);
    setBodyShade(cr, c, 20, 80);
    cairo_fill_preserve(cr);
    outline(cr, c);

    bodyPath(cr);
    setBodyShade(cr, c, 24, 76);
    cairo_fill_preserve(cr);
    // From here to the restore, painting is cut to the body, so the skin patterns may run past its
    // edges. cairo_clip also clears the path, which is why bodyPath is called again for the
    // outline. That stroke comes after the restore, as the clip would cut off its outer half.
    cairo_save(cr);
    cairo_clip(cr);
    if (skin == Stripes) {
        setColour(cr, {1, 1, 1}, 0.75);
        for (int i = 0; i < 5; ++i) {
            // Five slanted bands, 6 wide and 15 apart, starting at x = 14, 29, 44, 59 and 74 at
            // the bottom and leaning 20 units to the right at the top.
            const double x = 14 + i * 15;
            cairo_move_to(cr, x, 86);
            cairo_line_to(cr, x + 6, 86);
            cairo_line_to(cr, x + 26, 40);
            cairo_line_to(cr, x + 20, 40);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
    } else if (skin == Gem) {
        // Two facets meet at (50, 82): a light one on the left and a dark one on the right. The
        // wedge between them keeps the plain body shade.
        setColour(cr, {1, 1, 1}, 0.25);
        cairo_move_to(cr, 40, 46);
        cairo_line_to(cr, 50, 82);
        cairo_line_to(cr, 24, 82);
        cairo_close_path(cr);
        cairo_fill(cr);
        setColour(cr, {0, 0, 0}, 0.12);
        cairo_move_to(cr, 60, 46);
        cairo_line_to(cr, 50, 82);
        cairo_line_to(cr, 76, 82);
        cairo_close_path(cr);
        cairo_fill(cr);
    } else if (skin == Star || skin == Heart || skin == Crown) {
        if (skin == Heart) {
            heartPath(cr, 50, 67, 14);
        } else {
            starPath(cr, 50, 67, 8, 3.6, 5);
        }
        setColour(cr, {1, 1, 1}, 0.9);
        cairo_fill(cr);
    }
    // Gloss stripe on the left of the body.
    cairo_move_to(cr, 33, 78);
    cairo_curve_to(cr, 34, 66, 41, 60, 43, 49);
    cairo_line_to(cr, 46, 49);
    cairo_curve_to(cr, 45, 62, 39, 68, 38, 78);
    cairo_close_path(cr);
    setColour(cr, {1, 1, 1}, 0.35);
    cairo_fill(cr);
    cairo_restore(cr);
    bodyPath(cr);
    outline(cr, c);

    // Collar.
    ellipsePath(cr, 50, 46, 15, 4.5);
    // The collar is 30 wide against a neck of 20, and is painted over the body's top edge at y =
    // 46 to hide the line there.
    setBodyShade(cr, lighter(c, 0.1), 35, 65);
    cairo_fill_preserve(cr);
    outline(cr, c, 1.8);

    // Head with a round highlight.
    headPath(cr, skin);
    // The inner circle is off centre, up and to the left of the outer one, so the brightest spot
    // lies there, matching the light side of setBodyShade.
    cairo_pattern_t* p = cairo_pattern_create_radial(44, 22, 2, 50, 28, 22);
    addStop(p, 0, lighter(c, 0.55));
    addStop(p, 0.45, c);
    addStop(p, 1, darker(c, 0.35));
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill_preserve(cr);
    outline(cr, c);
    if (skin == Gem) {
        // The facet lines reuse corners of the Gem case in headPath: (34, 22), (66, 22) and (50,
        // 8). Change both together.
        cairo_move_to(cr, 34, 22);
        cairo_line_to(cr, 66, 22);
        cairo_move_to(cr, 50, 8);
        cairo_line_to(cr, 44, 22);
        cairo_line_to(cr, 50, 42);
        cairo_line_to(cr, 56, 22);
        cairo_close_path(cr);
        setColour(cr, {1, 1, 1}, 0.5);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    // With the Crown skin the highlight is 6 lower: its top is then at 28 - 3.5 = 24.5, just under
    // the crown's band, which would otherwise cover most of it.
    ellipsePath(cr, 44, skin == Crown ? 28 : 22, 5, 3.5);
    setColour(cr, {1, 1, 1}, 0.7);
    cairo_fill(cr);
    if (skin == Crown) {
        drawCrown(cr);
    }
}

void drawPawn(cairo_t* cr, double w, double h, Rgb c, Skin skin, bool pair) {
    fitBox(cr, w, h, 100, 100);
    if (!pair) {
        drawPiece(cr, c, skin);
        return;
    }
    // Two pieces side by side, the right one a little in front.
    cairo_save(cr);
    cairo_translate(cr, 4, 10);
    cairo_scale(cr, 0.8, 0.8);
    // The rear piece is slightly darker, so that two pawns of one colour stay distinguishable
    // where they overlap.
    drawPiece(cr, darker(c, 0.12), skin);
    cairo_restore(cr);
    cairo_save(cr);
    // At scale 0.8 the centre lines land at x = 4 + 40 = 44 and 28 + 40 = 68. This piece is 4
    // units lower and painted second, which puts it in front.
    cairo_translate(cr, 28, 14);
    cairo_scale(cr, 0.8, 0.8);
    drawPiece(cr, c, skin);
    cairo_restore(cr);
}

void drawHighlight(cairo_t* cr, double w, double h) {
    fitBox(cr, w, h, 100, 100);
    // The gradient starts at radius 26 with zero alpha, so the middle stays clear. A stop at t
    // lies at radius 26 + 24t: the strongest one, 0.45, is at 36.8, close to the white ring at 38.
    cairo_pattern_t* p = cairo_pattern_create_radial(50, 50, 26, 50, 50, 50);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 0.6, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.45, 1, 0.95, 0.45, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 0.62, 1, 0.85, 0.2, 0.6);
    cairo_pattern_add_color_stop_rgba(p, 1, 1, 0.8, 0.1, 0);
    cairo_set_source(cr, p);
    circlePath(cr, 50, 50, 50);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    circlePath(cr, 50, 50, 38);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.95);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    for (int i = 0; i < 8; ++i) {
        const double a = i * std::numbers::pi / 4;
        // The stars sit every 45 degrees on the ring's own radius; i = 1 gives about (76.9, 76.9).
        // They collect in one path that is filled once after the loop.
        starPath(cr, 50 + 38 * std::cos(a), 50 + 38 * std::sin(a), 4.5, 1.5, 4);
    }
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_fill(cr);
}

} // namespace

void addPawnSprites(SpriteCatalogue& catalogue) {
    for (int colour = 0; colour < 4; ++colour) {
        for (int skin = 0; skin < kPawnSkinCount; ++skin) {
            for (bool pair : {false, true}) {
                // The lambda captures copies, so a drawing does not depend on the loop variables
                // still existing when it runs.
                catalogue.add(pawnKey(kPawnColours[colour], skin, pair),
                              [colour, skin, pair](cairo_t* cr, double w, double h) {
                                  drawPawn(cr, w, h, playerColour(colour), Skin(skin), pair);
                              });
            }
        }
    }
    for (int skin = 0; skin < kPawnSkinCount; ++skin) {
        catalogue.add(pawnOutlineKey(skin), [skin](cairo_t* cr, double w, double h) {
            // The whole shaded piece in one neutral grey, not a bare contour, and only as a single
            // pawn.
            drawPawn(cr, w, h, rgb(196, 204, 218), Skin(skin), false);
        });
    }
    catalogue.add(pawnHighlightKey(), drawHighlight);
}

} // namespace art
