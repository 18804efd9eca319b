/*
 * Draws small pictures with cairo, each by a function of its own that fills a box of about 100 x
 * 100 units at the origin. Callers place and scale them through the context's transform, as
 * symbolAt does in the shop pictures. A function builds a path, paints it, and goes on to the next
 * shape, working from back to front so that later shapes hide the seams of earlier ones. The two
 * numbers given to fillAndOutline follow the top and bottom of the shape, so moving a shape means
 * changing them too. Colour and line settings may remain changed afterwards, so callers that care
 * should save and restore the context.
 */
#include "art/symbols.h"

#include "art/draw.h"

#include <cmath>
#include <numbers>

namespace art::symbol {

namespace {

constexpr double kPi = std::numbers::pi;

// The gold shared by the crown, coin, star, trophy, gift and medal; a change here recolours them
// all.
const Rgb kGoldTop = rgb(255, 238, 130);
const Rgb kGoldBottom = rgb(236, 160, 20);
const Rgb kGoldLine = rgb(170, 100, 10);

} // namespace

void crown(cairo_t* cr) {
    cairo_move_to(cr, 16, 74);
    cairo_line_to(cr, 10, 30);
    cairo_line_to(cr, 32, 48);
    cairo_line_to(cr, 50, 20);
    cairo_line_to(cr, 68, 48);
    cairo_line_to(cr, 90, 30);
    cairo_line_to(cr, 84, 74);
    cairo_close_path(cr);
    fillAndOutline(cr, kGoldTop, kGoldBottom, 20, 74, kGoldLine);
    // The band starts at y 72 and covers the crown's lower outline at 74.
    roundedRectPath(cr, 14, 72, 72, 12, 4);
    fillAndOutline(cr, kGoldTop, kGoldBottom, 72, 84, kGoldLine);
    const Rgb jewels[3] = {rgb(230, 40, 70), rgb(40, 140, 255), rgb(230, 40, 70)};
    for (int i = 0; i < 3; ++i) {
        circlePath(cr, 30 + i * 20, 62, 5);
        // The gradient's centre sits two units up and left of the jewel's, which puts the bright
        // spot off centre like a reflection.
        setRadialGradient(cr, 28 + i * 20, 60, 6, {1, 1, 1}, jewels[i]);
        cairo_fill(cr);
    }
    for (double x : {10.0, 50.0, 90.0}) {
        // Each ball sits two units above its point: the middle point is at y 20, the outer ones at
        // 30. All three go into one path and share one gradient.
        circlePath(cr, x, x == 50.0 ? 18 : 28, 5);
    }
    fillAndOutline(cr, {1, 1, 0.9}, kGoldBottom, 12, 34, kGoldLine, 2);
}

void coin(cairo_t* cr) {
    // The same disc four units lower, in a darker gold, shows below the face as the coin's
    // thickness.
    circlePath(cr, 50, 54, 40);
    setColour(cr, rgb(200, 120, 10));
    cairo_fill(cr);
    circlePath(cr, 50, 50, 40);
    fillAndOutline(cr, kGoldTop, kGoldBottom, 10, 90, kGoldLine);
    circlePath(cr, 50, 50, 30);
    // The two golds are swapped here, so the inner disc is shaded the other way round and looks
    // sunken.
    fillAndOutline(cr, kGoldBottom, kGoldTop, 20, 80, rgb(210, 140, 20), 2);
    starPath(cr, 50, 51, 17, 7.5, 5);
    setColour(cr, rgb(255, 250, 210));
    cairo_fill(cr);
    ellipsePath(cr, 36, 30, 10, 5);
    setColour(cr, {1, 1, 1}, 0.6);
    cairo_fill(cr);
}

void gem(cairo_t* cr) {
    cairo_move_to(cr, 28, 18);
    cairo_line_to(cr, 72, 18);
    cairo_line_to(cr, 92, 40);
    cairo_line_to(cr, 50, 90);
    cairo_line_to(cr, 8, 40);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(130, 255, 240), rgb(0, 160, 200), 18, 90, rgb(0, 100, 140));
    // Two pale triangles above the line at y 40 act as lit facets. Both are closed parts of one
    // path and are filled together.
    setColour(cr, {1, 1, 1}, 0.5);
    cairo_move_to(cr, 28, 18);
    cairo_line_to(cr, 40, 40);
    cairo_line_to(cr, 8, 40);
    cairo_close_path(cr);
    cairo_move_to(cr, 50, 18);
    cairo_line_to(cr, 60, 40);
    cairo_line_to(cr, 40, 40);
    cairo_close_path(cr);
    cairo_fill(cr);
    setColour(cr, rgb(0, 100, 140), 0.6);
    cairo_set_line_width(cr, 1.6);
    // The facet lines: one across the widest part, then a V from (40, 40) and (60, 40) down to the
    // tip at (50, 90).
    cairo_move_to(cr, 8, 40);
    cairo_line_to(cr, 92, 40);
    cairo_move_to(cr, 40, 40);
    cairo_line_to(cr, 50, 90);
    cairo_line_to(cr, 60, 40);
    cairo_stroke(cr);
}

void star(cairo_t* cr) {
    starPath(cr, 50, 54, 44, 20, 5);
    fillAndOutline(cr, kGoldTop, kGoldBottom, 10, 90, kGoldLine, 3.5);
    // A smaller star at about 0.6 of the size, laid over the first in faint white, gives a raised
    // centre.
    starPath(cr, 50, 54, 26, 12, 5);
    setColour(cr, {1, 1, 1}, 0.35);
    cairo_fill(cr);
}

void heart(cairo_t* cr) {
    // The gradient range 10 to 92 and the highlight below are fixed numbers, so they have to
    // follow any change of place or size here.
    heartPath(cr, 50, 52, 84);
    fillAndOutline(cr, rgb(255, 110, 130), rgb(210, 20, 50), 10, 92, rgb(140, 10, 30));
    ellipsePath(cr, 30, 34, 9, 6);
    setColour(cr, {1, 1, 1}, 0.6);
    cairo_fill(cr);
}

void trophy(cairo_t* cr) {
    cairo_set_line_width(cr, 6);
    setColour(cr, kGoldLine);
    for (double s : {-1.0, 1.0}) {
        // Without a new sub-path the second circle would be joined to the first by a line across
        // the cup.
        cairo_new_sub_path(cr);
        cairo_arc(cr, 50 + s * 28, 36, 12, 0, 2 * kPi);
    }
    cairo_stroke(cr);
    // The cup is painted after the two rings and hides their inner parts, which leaves the
    // handles.
    cairo_move_to(cr, 24, 16);
    cairo_line_to(cr, 76, 16);
    cairo_curve_to(cr, 76, 50, 64, 62, 50, 62);
    cairo_curve_to(cr, 36, 62, 24, 50, 24, 16);
    cairo_close_path(cr);
    fillAndOutline(cr, kGoldTop, kGoldBottom, 16, 62, kGoldLine);
    // Stem and base each start two units above the end of the part before, so no gap shows between
    // them.
    roundedRectPath(cr, 44, 60, 12, 16, 2);
    fillAndOutline(cr, kGoldTop, kGoldBottom, 60, 76, kGoldLine, 2);
    roundedRectPath(cr, 28, 74, 44, 14, 4);
    fillAndOutline(cr, rgb(140, 90, 60), rgb(90, 50, 30), 74, 88, rgb(60, 30, 10), 2);
    starPath(cr, 50, 36, 11, 5, 5);
    setColour(cr, {1, 1, 1}, 0.85);
    cairo_fill(cr);
}

void fire(cairo_t* cr) {
    // The outer flame is one closed outline from the tip at y 8, down the right side, round the
    // bottom, and up the left side over a second, smaller tip at (34, 28).
    cairo_move_to(cr, 50, 8);
    cairo_curve_to(cr, 62, 30, 84, 40, 80, 64);
    cairo_curve_to(cr, 78, 82, 64, 92, 50, 92);
    cairo_curve_to(cr, 34, 92, 20, 82, 20, 64);
    cairo_curve_to(cr, 20, 48, 32, 42, 34, 28);
    cairo_curve_to(cr, 42, 36, 42, 44, 44, 48);
    cairo_curve_to(cr, 50, 36, 52, 22, 50, 8);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(255, 200, 60), rgb(240, 60, 20), 8, 92, rgb(170, 30, 10));
    cairo_move_to(cr, 50, 46);
    cairo_curve_to(cr, 58, 58, 66, 64, 64, 76);
    cairo_curve_to(cr, 62, 86, 56, 90, 50, 90);
    cairo_curve_to(cr, 42, 90, 36, 84, 36, 76);
    cairo_curve_to(cr, 36, 64, 46, 60, 50, 46);
    cairo_close_path(cr);
    // The gradient runs from 46 to 90, the height of the inner flame, which has no outline and so
    // blends into the outer one.
    setVerticalGradient(cr, 46, 90, rgb(255, 250, 200), rgb(255, 190, 40));
    cairo_fill(cr);
}

void lightning(cairo_t* cr) {
    // Six corners, from the top at y 6 to the point at 94; the two inner corners at x 46 and 54
    // make the kink.
    cairo_move_to(cr, 58, 6);
    cairo_line_to(cr, 22, 56);
    cairo_line_to(cr, 46, 56);
    cairo_line_to(cr, 38, 94);
    cairo_line_to(cr, 78, 40);
    cairo_line_to(cr, 54, 40);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(255, 250, 140), rgb(255, 180, 0), 6, 94, rgb(180, 110, 0));
}

void thumbsUp(cairo_t* cr) {
    const Rgb skin = rgb(255, 204, 80);
    const Rgb line = rgb(190, 120, 20);
    // The blue cuff ends at x 30 and the hand starts at 34, so the two do not touch.
    roundedRectPath(cr, 12, 44, 18, 44, 5);
    fillAndOutline(cr, rgb(90, 150, 255), rgb(30, 90, 220), 44, 88, rgb(20, 50, 140));
    cairo_move_to(cr, 34, 48);
    cairo_curve_to(cr, 44, 40, 50, 30, 50, 14);
    cairo_curve_to(cr, 60, 12, 66, 24, 60, 42);
    cairo_line_to(cr, 82, 42);
    // This curve and the next three are the fingers: each bulges to the right and ends further
    // down, at y 57, 71, 85 and 92.
    cairo_curve_to(cr, 92, 42, 92, 56, 84, 57);
    cairo_curve_to(cr, 92, 60, 90, 70, 82, 71);
    cairo_curve_to(cr, 88, 74, 86, 84, 78, 85);
    cairo_curve_to(cr, 80, 90, 76, 92, 70, 92);
    cairo_line_to(cr, 34, 90);
    cairo_close_path(cr);
    fillAndOutline(cr, lighter(skin, 0.3), skin, 14, 92, line);
}

void gift(cairo_t* cr) {
    roundedRectPath(cr, 14, 44, 72, 48, 6);
    fillAndOutline(cr, rgb(255, 100, 140), rgb(210, 30, 80), 44, 92, rgb(130, 10, 50));
    // The lid reaches down to y 48 and overlaps the box, which starts at 44.
    roundedRectPath(cr, 8, 32, 84, 16, 5);
    fillAndOutline(cr, rgb(255, 130, 160), rgb(230, 50, 100), 32, 48, rgb(130, 10, 50));
    // The ribbon runs from the lid's top at 32 to the box's bottom at 92, so it must be painted
    // after both.
    cairo_rectangle(cr, 43, 32, 14, 60);
    setVerticalGradient(cr, 32, 92, kGoldTop, kGoldBottom);
    cairo_fill(cr);
    for (double s : {-1.0, 1.0}) {
        cairo_save(cr);
        cairo_translate(cr, 50 + s * 12, 24);
        cairo_rotate(cr, s * 0.5);
        ellipsePath(cr, 0, 0, 13, 8);
        // Cairo keeps path points already transformed, so the loop of the bow stays tilted after
        // the restore, while its gradient from 16 to 32 is measured in the upright box.
        cairo_restore(cr);
        fillAndOutline(cr, kGoldTop, kGoldBottom, 16, 32, kGoldLine, 2.5);
    }
}

void dice(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    // Turns the dice about 11 degrees anticlockwise. The transform stays until the end, so body,
    // gradient and pips tilt together and use coordinates around the centre.
    cairo_rotate(cr, -0.2);
    roundedRectPath(cr, -36, -36, 72, 72, 16);
    fillAndOutline(cr, {1, 1, 1}, rgb(214, 218, 230), -36, 36, rgb(90, 96, 120));
    const double d = 18;
    // The five face: four corners 18 units from the centre lines and one pip in the middle, all
    // filled as one path.
    const double pips[5][2] = {{-d, -d}, {d, -d}, {0, 0}, {-d, d}, {d, d}};
    for (const auto& p : pips) {
        circlePath(cr, p[0], p[1], 7);
    }
    setColour(cr, rgb(220, 30, 50));
    cairo_fill(cr);
    cairo_restore(cr);
}

void medal(cairo_t* cr) {
    cairo_move_to(cr, 30, 4);
    cairo_line_to(cr, 46, 40);
    cairo_line_to(cr, 54, 40);
    cairo_line_to(cr, 70, 4);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(80, 140, 255), rgb(30, 70, 200), 4, 40, rgb(20, 40, 130), 2);
    // The disc begins at y 32 and covers the ribbon's lower end at 40.
    circlePath(cr, 50, 62, 30);
    fillAndOutline(cr, kGoldTop, kGoldBottom, 32, 92, kGoldLine);
    starPath(cr, 50, 63, 16, 7, 5);
    setColour(cr, rgb(255, 250, 210));
    cairo_fill(cr);
}

void target(cairo_t* cr) {
    const Rgb rings[4] = {rgb(230, 40, 50), {1, 1, 1}, rgb(230, 40, 50), {1, 1, 1}};
    // Largest ring first, with radii 42, 32, 22 and 12, so each smaller one leaves a band of the
    // last. In the other order the first disc would end up hidden.
    for (int i = 0; i < 4; ++i) {
        circlePath(cr, 50, 52, 42 - i * 10);
        fillAndOutline(cr, lighter(rings[i], 0.1), darker(rings[i], 0.1), 10, 94, rgb(130, 20, 30),
                       2);
    }
    circlePath(cr, 50, 52, 6);
    setColour(cr, rgb(230, 40, 50));
    cairo_fill(cr);
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, rgb(110, 70, 40));
    // The arrow's shaft runs from near the middle to the upper right; the green shape at its outer
    // end is the feathers.
    cairo_move_to(cr, 52, 50);
    cairo_line_to(cr, 86, 16);
    cairo_stroke(cr);
    cairo_move_to(cr, 86, 16);
    cairo_line_to(cr, 80, 6);
    cairo_line_to(cr, 94, 6);
    cairo_line_to(cr, 94, 20);
    cairo_close_path(cr);
    setColour(cr, rgb(40, 170, 90));
    cairo_fill(cr);
}

void clover(cairo_t* cr) {
    for (int i = 0; i < 4; ++i) {
        cairo_save(cr);
        cairo_translate(cr, 50, 46);
        // Puts the leaves on the diagonals, at 45 degrees plus quarter turns. Each heart is
        // centred 19 units up in its turned frame, so its point faces the middle.
        cairo_rotate(cr, i * kPi / 2 + kPi / 4);
        heartPath(cr, 0, -19, 36);
        // Restored before painting, so all four leaves are shaded from top to bottom of the
        // picture instead of each along its own direction.
        cairo_restore(cr);
        fillAndOutline(cr, rgb(120, 230, 110), rgb(30, 150, 50), 4, 90, rgb(20, 100, 30), 2.5);
    }
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, rgb(30, 130, 40));
    // The stem comes last and starts near the centre, on top of the leaves.
    cairo_move_to(cr, 52, 52);
    cairo_curve_to(cr, 56, 70, 62, 80, 70, 92);
    cairo_stroke(cr);
}

void rocket(cairo_t* cr) {
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    // The rocket is built upright around the origin and turned 45 degrees clockwise: the nose at
    // (0, -44) lands near (81, 19). The turn holds until the end, so the gradients run along the
    // rocket, not down the picture.
    cairo_rotate(cr, kPi / 4);
    cairo_move_to(cr, -14, 30);
    cairo_line_to(cr, 14, 30);
    cairo_line_to(cr, 0, 50);
    cairo_close_path(cr);
    setVerticalGradient(cr, 30, 50, rgb(255, 220, 60), rgb(255, 90, 20));
    cairo_fill(cr);
    for (double s : {-1.0, 1.0}) {
        cairo_move_to(cr, s * 14, 4);
        cairo_line_to(cr, s * 28, 30);
        cairo_line_to(cr, s * 12, 28);
        cairo_close_path(cr);
        fillAndOutline(cr, rgb(255, 90, 90), rgb(200, 30, 40), 4, 30, rgb(120, 10, 20), 2);
    }
    // The hull follows the flame and the fins because it covers the edges where they meet it.
    cairo_move_to(cr, 0, -44);
    cairo_curve_to(cr, 22, -24, 18, 14, 14, 30);
    cairo_line_to(cr, -14, 30);
    cairo_curve_to(cr, -18, 14, -22, -24, 0, -44);
    cairo_close_path(cr);
    fillAndOutline(cr, {1, 1, 1}, rgb(200, 206, 220), -44, 30, rgb(80, 86, 110), 2.5);
    circlePath(cr, 0, -8, 8);
    fillAndOutline(cr, rgb(150, 220, 255), rgb(40, 120, 220), -16, 0, rgb(30, 60, 130), 2.5);
    cairo_restore(cr);
}

} // namespace art::symbol
