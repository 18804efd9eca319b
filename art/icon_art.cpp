// Icons: glyphs for badges, buttons and markers, in a 100 x 100 design box.

#include "art/catalogue.h"
#include "art/draw.h"
#include "art/sprite_keys.h"
#include "art/symbols.h"

#include <cmath>
#include <map>
#include <numbers>

namespace art {

namespace {

constexpr double kPi = std::numbers::pi;

// A glossy round button face in the colour.
void disc(cairo_t* cr, Rgb c) {
    // A darker copy 2 units lower shows as a rim beneath the face. The face's gradient runs from 6
    // to 94, its exact top and bottom.
    circlePath(cr, 50, 52, 44);
    setColour(cr, darker(c, 0.45));
    cairo_fill(cr);
    circlePath(cr, 50, 50, 44);
    fillAndOutline(cr, lighter(c, 0.3), darker(c, 0.1), 6, 94, darker(c, 0.5), 2.5);
    ellipsePath(cr, 50, 28, 30, 14);
    glossOver(cr, 14, 42, 0.45);
}

// Strokes and clears the current path, so a caller adds all its lines first and then calls this
// once.
void whiteStroke(cairo_t* cr, double width) {
    setColour(cr, {1, 1, 1});
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void speakerPath(cairo_t* cr, double x, double y, double s) {
    // Only adds the outline, so callers can paint it flat or with a gradient. It reaches 16 * s
    // left and 8 * s right of x, and 22 * s above and below y.
    cairo_move_to(cr, x - 16 * s, y - 9 * s);
    cairo_line_to(cr, x - 6 * s, y - 9 * s);
    cairo_line_to(cr, x + 8 * s, y - 22 * s);
    cairo_line_to(cr, x + 8 * s, y + 22 * s);
    cairo_line_to(cr, x - 6 * s, y + 9 * s);
    cairo_line_to(cr, x - 16 * s, y + 9 * s);
    cairo_close_path(cr);
}

void waves(cairo_t* cr, double x, double y, double s, int count) {
    for (int i = 0; i < count; ++i) {
        cairo_new_sub_path(cr);
        // Each arc spans 45 degrees either side of the x axis and so opens to the right. For s = 1
        // the radii are 10, 19 and 28. The new sub-path keeps the arcs from being joined by lines.
        cairo_arc(cr, x, y, (10 + i * 9) * s, -kPi / 4, kPi / 4);
    }
}

void lock(cairo_t* cr) {
    cairo_new_sub_path(cr);
    // With y growing downwards, the angles from pi to 2 * pi trace the upper half: from (30, 40)
    // over (50, 20) to (70, 40). The two short lines below add the legs.
    cairo_arc(cr, 50, 40, 20, kPi, 2 * kPi);
    cairo_line_to(cr, 70, 50);
    cairo_move_to(cr, 30, 50);
    cairo_line_to(cr, 30, 40);
    setColour(cr, rgb(120, 126, 146));
    cairo_set_line_width(cr, 10);
    // The same path is stroked twice, 10 wide in dark and then 5 wide in light, which leaves a
    // dark edge of 2.5 units on both sides.
    cairo_stroke_preserve(cr);
    setColour(cr, rgb(200, 206, 222));
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
    // The body starts at y = 46 and is painted after the shackle, so it hides the leg ends at y =
    // 50.
    roundedRectPath(cr, 18, 46, 64, 46, 10);
    fillAndOutline(cr, rgb(255, 220, 90), rgb(230, 150, 20), 46, 92, rgb(160, 96, 10));
    circlePath(cr, 50, 64, 6);
    cairo_move_to(cr, 47, 66);
    cairo_line_to(cr, 45, 80);
    cairo_line_to(cr, 55, 80);
    cairo_line_to(cr, 53, 66);
    cairo_close_path(cr);
    setColour(cr, rgb(110, 60, 10));
    cairo_fill(cr);
}

void vip(cairo_t* cr) {
    // A shield badge with the letters.
    cairo_move_to(cr, 50, 8);
    cairo_curve_to(cr, 64, 16, 78, 16, 88, 14);
    cairo_curve_to(cr, 90, 54, 76, 80, 50, 94);
    cairo_curve_to(cr, 24, 80, 10, 54, 12, 14);
    cairo_curve_to(cr, 22, 16, 36, 16, 50, 8);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(190, 90, 255), rgb(110, 30, 190), 8, 94, rgb(255, 200, 60), 5);
    // At height 30 the three letters take about 61 units, centred on the shield's middle line.
    strokedText(cr, "VIP", 50, 48, 30,
                {rgb(255, 246, 170), rgb(255, 180, 20), rgb(120, 60, 0), 0.2, 2});
}

// place must be 1 to 4: it indexes both colour tables as place - 1 and is also printed as a digit,
// and those four are the digits glyphPath can draw.
void place(cairo_t* cr, int place) {
    static const Rgb metals[4][2] = {{rgb(255, 240, 130), rgb(236, 160, 20)},
                                     {rgb(246, 248, 255), rgb(160, 170, 190)},
                                     {rgb(250, 190, 140), rgb(190, 100, 50)},
                                     {rgb(170, 210, 255), rgb(70, 120, 200)}};
    const Rgb ribbon[4] = {rgb(230, 40, 60), rgb(40, 120, 240), rgb(40, 170, 90),
                           rgb(130, 130, 150)};
    // The two ribbon tails are mirrored about x = 50 and painted before the medal, which covers
    // their upper edge at y = 60.
    for (double s : {-1.0, 1.0}) {
        cairo_move_to(cr, 50 + s * 6, 60);
        cairo_line_to(cr, 50 + s * 26, 60);
        cairo_line_to(cr, 50 + s * 30, 96);
        cairo_line_to(cr, 50 + s * 20, 88);
        cairo_line_to(cr, 50 + s * 12, 96);
        cairo_close_path(cr);
        fillAndOutline(cr, lighter(ribbon[place - 1], 0.2), darker(ribbon[place - 1], 0.2), 60, 96,
                       darker(ribbon[place - 1], 0.5), 2);
    }
    const Rgb top = metals[place - 1][0];
    const Rgb bottom = metals[place - 1][1];
    circlePath(cr, 50, 44, 38);
    fillAndOutline(cr, top, bottom, 6, 82, darker(bottom, 0.4), 3);
    circlePath(cr, 50, 44, 29);
    // The inner disc swaps the two gradient colours, so it is dark where the rim is light and
    // looks sunken.
    fillAndOutline(cr, bottom, top, 15, 73, darker(bottom, 0.2), 1.5);
    // Turns the number into text, 3 into "3"; the closing zero ends the string for strokedText.
    const char digit[2] = {static_cast<char>('0' + place), 0};
    strokedText(cr, digit, 50, 44, 32, {{1, 1, 1}, {1, 1, 1}, darker(bottom, 0.45), 0.2, 2});
}

void chat(cairo_t* cr) {
    roundedRectPath(cr, 8, 12, 84, 62, 24);
    cairo_move_to(cr, 26, 70);
    cairo_line_to(cr, 20, 92);
    cairo_line_to(cr, 46, 72);
    cairo_close_path(cr);
    fillAndOutline(cr, {1, 1, 1}, rgb(214, 228, 246), 12, 92, rgb(40, 110, 220), 4);
    for (int i = 0; i < 3; ++i) {
        // The dots sit at x = 30, 50 and 70, and y = 43 is the middle of the bubble's box, 12 + 62
        // / 2.
        circlePath(cr, 30 + i * 20, 43, 6);
    }
    setColour(cr, rgb(40, 110, 220));
    cairo_fill(cr);
}

void close(cairo_t* cr) {
    disc(cr, rgb(240, 60, 60));
    // Both bars run through the centre and go down in a single stroke, which also clears the path.
    cairo_move_to(cr, 33, 33);
    cairo_line_to(cr, 67, 67);
    cairo_move_to(cr, 67, 33);
    cairo_line_to(cr, 33, 67);
    whiteStroke(cr, 11);
}

void share(cairo_t* cr) {
    disc(cr, rgb(40, 190, 90));
    const double pts[3][2] = {{66, 30}, {34, 50}, {66, 70}};
    cairo_move_to(cr, pts[0][0], pts[0][1]);
    cairo_line_to(cr, pts[1][0], pts[1][1]);
    cairo_line_to(cr, pts[2][0], pts[2][1]);
    // The links are stroked before the dots are added to the path; otherwise the dots would be
    // stroked as well and grow larger.
    whiteStroke(cr, 6);
    for (const auto& p : pts) {
        circlePath(cr, p[0], p[1], 9);
    }
    setColour(cr, {1, 1, 1});
    cairo_fill(cr);
}

// The disc and speaker are common to both states. The flag only decides between a cross with a red
// slash and sound waves.
void mute(cairo_t* cr, bool muted) {
    disc(cr, rgb(50, 130, 240));
    speakerPath(cr, 42, 50, 1.0);
    setColour(cr, {1, 1, 1});
    cairo_fill(cr);
    if (muted) {
        cairo_move_to(cr, 60, 38);
        cairo_line_to(cr, 78, 62);
        cairo_move_to(cr, 78, 38);
        cairo_line_to(cr, 60, 62);
        // The white cross needs its own stroke before the slash is added, because one stroke can
        // have only one colour.
        whiteStroke(cr, 6);
        cairo_move_to(cr, 22, 78);
        cairo_line_to(cr, 78, 22);
        setColour(cr, rgb(230, 30, 40));
        cairo_set_line_width(cr, 7);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
    } else {
        // The largest wave has a radius of 28 and reaches x = 80, still on the disc.
        waves(cr, 52, 50, 1.0, 3);
        whiteStroke(cr, 5);
    }
}

void arrow(cairo_t* cr) {
    // Points down at the dice.
    cairo_move_to(cr, 36, 6);
    cairo_line_to(cr, 64, 6);
    cairo_line_to(cr, 64, 48);
    cairo_line_to(cr, 86, 48);
    cairo_line_to(cr, 50, 94);
    cairo_line_to(cr, 14, 48);
    cairo_line_to(cr, 36, 48);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(255, 240, 110), rgb(255, 140, 0), 6, 94, rgb(170, 80, 0), 4);
    // A half-transparent strip over the left half of the shaft acts as a highlight, so it has to
    // follow the main fill.
    cairo_move_to(cr, 42, 12);
    cairo_line_to(cr, 50, 12);
    cairo_line_to(cr, 50, 52);
    cairo_line_to(cr, 42, 52);
    cairo_close_path(cr);
    setColour(cr, {1, 1, 1}, 0.5);
    cairo_fill(cr);
}

void left(cairo_t* cr) {
    disc(cr, rgb(130, 136, 156));
    // An open door with an arrow walking out.
    cairo_move_to(cr, 28, 24);
    cairo_line_to(cr, 52, 24);
    cairo_line_to(cr, 52, 76);
    cairo_line_to(cr, 28, 76);
    cairo_close_path(cr);
    setColour(cr, rgb(70, 60, 80));
    cairo_fill(cr);
    cairo_move_to(cr, 28, 24);
    cairo_line_to(cr, 44, 30);
    cairo_line_to(cr, 44, 82);
    cairo_line_to(cr, 28, 76);
    cairo_close_path(cr);
    setColour(cr, {1, 1, 1});
    cairo_fill(cr);
    // The arrow starts inside the doorway, whose right edge is at x = 52, and is painted last so
    // that it crosses that edge.
    cairo_move_to(cr, 50, 50);
    cairo_line_to(cr, 78, 50);
    cairo_move_to(cr, 68, 40);
    cairo_line_to(cr, 78, 50);
    cairo_line_to(cr, 68, 60);
    setColour(cr, rgb(255, 90, 80));
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void tip(cairo_t* cr) {
    // A light bulb with rays.
    for (int i = 0; i < 7; ++i) {
        // Seven rays 30 degrees apart, from pi to 2 * pi, cover only the upper half and leave the
        // space beside the socket free. Each runs from 36 to 46 units out, clear of the bulb's
        // radius of 26.
        const double a = kPi + i * kPi / 6;
        cairo_move_to(cr, 50 + 36 * std::cos(a), 40 + 36 * std::sin(a));
        cairo_line_to(cr, 50 + 46 * std::cos(a), 40 + 46 * std::sin(a));
    }
    setColour(cr, rgb(255, 190, 20));
    cairo_set_line_width(cr, 5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    // The arc goes from 144 degrees over the top to 396, leaving the bottom open. It ends near
    // (71, 55), where the right side of the neck takes over, and the left side returns to (29,
    // 55), next to the arc's start.
    cairo_arc(cr, 50, 40, 26, kPi * 0.8, kPi * 2.2);
    cairo_curve_to(cr, 70, 58, 64, 62, 62, 72);
    cairo_line_to(cr, 38, 72);
    cairo_curve_to(cr, 36, 62, 30, 58, 29, 55);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(255, 252, 200), rgb(255, 200, 40), 14, 72, rgb(190, 120, 0));
    // The socket is painted after the glass and covers the lower outline at y = 72.
    roundedRectPath(cr, 37, 72, 26, 18, 5);
    fillAndOutline(cr, rgb(210, 216, 230), rgb(130, 136, 156), 72, 90, rgb(80, 86, 106), 2);
    ellipsePath(cr, 42, 32, 6, 9);
    setColour(cr, {1, 1, 1}, 0.8);
    cairo_fill(cr);
}

void back(cairo_t* cr) {
    disc(cr, rgb(255, 150, 30));
    cairo_move_to(cr, 58, 26);
    cairo_line_to(cr, 34, 50);
    cairo_line_to(cr, 58, 74);
    // Both arms are one path, so the round join gives the chevron a smooth tip.
    whiteStroke(cr, 12);
}

void mic(cairo_t* cr) {
    // The radius of 16 is half the width, which makes the body a capsule.
    roundedRectPath(cr, 34, 6, 32, 56, 16);
    fillAndOutline(cr, rgb(120, 200, 255), rgb(30, 110, 220), 6, 62, rgb(20, 60, 140));
    for (int i = 0; i < 3; ++i) {
        // Three grille lines at y = 22, 32 and 42.
        cairo_move_to(cr, 40, 22 + i * 10);
        cairo_line_to(cr, 60, 22 + i * 10);
    }
    setColour(cr, {1, 1, 1}, 0.6);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_new_sub_path(cr);
    // Running backwards from pi to 0 passes through pi / 2, which is downwards here, so the arc
    // cradles the body from below. Its lowest point is (50, 70), where the stem begins.
    cairo_arc_negative(cr, 50, 44, 26, kPi, 0);
    cairo_move_to(cr, 50, 70);
    cairo_line_to(cr, 50, 84);
    cairo_move_to(cr, 34, 88);
    cairo_line_to(cr, 66, 88);
    setColour(cr, rgb(60, 70, 100));
    cairo_set_line_width(cr, 7);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void speaker(cairo_t* cr) {
    // At 1.5 times the size used on the mute button the cone spans y from 17 to 83, just inside
    // the gradient's 16 to 84.
    speakerPath(cr, 36, 50, 1.5);
    fillAndOutline(cr, rgb(255, 200, 80), rgb(255, 120, 20), 16, 84, rgb(170, 70, 0), 3);
    // The widest of the three waves has a radius of 42 and ends at x = 92, inside the design box.
    waves(cr, 50, 50, 1.5, 3);
    setColour(cr, rgb(255, 140, 20));
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void friendIcon(cairo_t* cr) {
    circlePath(cr, 42, 32, 18);
    fillAndOutline(cr, rgb(120, 210, 255), rgb(30, 130, 230), 14, 50, rgb(20, 70, 150));
    cairo_move_to(cr, 8, 90);
    cairo_curve_to(cr, 8, 60, 24, 54, 42, 54);
    cairo_curve_to(cr, 60, 54, 76, 60, 76, 90);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(120, 210, 255), rgb(30, 130, 230), 54, 90, rgb(20, 70, 150));
    // The plus badge comes last because it overlaps the shoulders.
    circlePath(cr, 76, 70, 17);
    fillAndOutline(cr, rgb(120, 240, 120), rgb(30, 170, 60), 53, 87, rgb(20, 100, 30), 2.5);
    cairo_move_to(cr, 76, 61);
    cairo_line_to(cr, 76, 79);
    cairo_move_to(cr, 67, 70);
    cairo_line_to(cr, 85, 70);
    whiteStroke(cr, 5);
}

void settings(cairo_t* cr) {
    const int teeth = 8;
    cairo_new_sub_path(cr);
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = i * 2 * kPi / (teeth * 4);
        // Each tooth uses four of the 32 vertices, 11.25 degrees apart: two at radius 44 for the
        // tip and two at 34 for the valley. The first cairo_line_to has no current point and
        // therefore acts as a move.
        const double r = (i % 4 < 2) ? 44 : 34;
        cairo_line_to(cr, 50 + r * std::cos(a), 50 + r * std::sin(a));
    }
    cairo_close_path(cr);
    circlePath(cr, 50, 50, 14);
    // The gear and the inner circle run in the same direction, so the winding rule would fill the
    // hole. Even-odd leaves it open.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    fillAndOutline(cr, rgb(220, 226, 240), rgb(130, 140, 166), 6, 94, rgb(70, 78, 100));
    // Puts back cairo's default rule so that later fills on this context are not affected.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void logo(cairo_t* cr) {
    // The game's mark: a tilted dice and a pawn on a round badge, with the name beneath.
    circlePath(cr, 50, 42, 38);
    fillAndOutline(cr, rgb(120, 90, 255), rgb(60, 30, 180), 4, 80, rgb(255, 200, 50), 4);
    cairo_save(cr);
    // Places the dice's box at x 24 to 66 and y 18 to 60. The save and restore keep this scale
    // away from the pawn and the name.
    cairo_translate(cr, 24, 18);
    cairo_scale(cr, 0.42, 0.42);
    symbol::dice(cr);
    cairo_restore(cr);
    // A red pawn silhouette.
    circlePath(cr, 64, 26, 9);
    cairo_move_to(cr, 52, 66);
    cairo_curve_to(cr, 53, 54, 59, 48, 60, 36);
    cairo_line_to(cr, 68, 36);
    cairo_curve_to(cr, 69, 48, 75, 54, 76, 66);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(255, 110, 100), rgb(210, 20, 20), 17, 66, rgb(110, 0, 0), 2);
    // At height 13 the seven letters come to about 82 units, so the name fits the box. Each of its
    // letters has strokes in glyphPath; one without them would leave a hole in the name.
    strokedText(cr, "MARBOLT", 50, 89, 13,
                {rgb(255, 246, 170), rgb(255, 170, 20), rgb(90, 40, 0), 0.22, 1.6});
}

using IconFn = void (*)(cairo_t*);

/// Drawing function of every icon, by name.
const std::map<std::string_view, IconFn>& icons() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. The keys are views of string literals, which live just as long; a key made from a
    // temporary string would dangle.
    static const std::map<std::string_view, IconFn> all = {
        {"crown", symbol::crown},
        {"lock", lock},
        {"vip", vip},
        {"place1", [](cairo_t* cr) { place(cr, 1); }},
        {"place2", [](cairo_t* cr) { place(cr, 2); }},
        {"place3", [](cairo_t* cr) { place(cr, 3); }},
        {"place4", [](cairo_t* cr) { place(cr, 4); }},
        {"chat", chat},
        {"close", close},
        {"share", share},
        {"mute", [](cairo_t* cr) { mute(cr, true); }},
        {"unmute", [](cairo_t* cr) { mute(cr, false); }},
        {"arrow", arrow},
        {"left", left},
        {"tip", tip},
        {"coin", symbol::coin},
        {"gem", symbol::gem},
        {"back", back},
        {"star", symbol::star},
        {"mic", mic},
        {"speaker", speaker},
        {"friend", friendIcon},
        {"settings", settings},
        {"logo", logo},
    };
    return all;
}

} // namespace

void addIconSprites(SpriteCatalogue& catalogue) {
    for (const auto& [name, draw] : icons()) {
        // The init-capture copies the function pointer out of the structured binding, so the
        // stored drawing function does not refer to the loop's variable.
        catalogue.add(iconKey(name), [draw = draw](cairo_t* cr, double w, double h) {
            // Each icon assumes 100 x 100 units, so the box is fitted to the requested size before
            // drawing.
            fitBox(cr, w, h, 100, 100);
            draw(cr);
        });
    }
}

} // namespace art
