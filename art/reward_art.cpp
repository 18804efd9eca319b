// Pictures of the reward windows: the wheel and its pointer, the playing cards, the gift box and
// the rays behind a prize. Design boxes of 100 x 100 like the icons.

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

// Sector colours, alternating warm and cool so that neighbours always differ.
constexpr Rgb kSectorColours[] = {rgb(255, 80, 80),  rgb(60, 140, 255),  rgb(255, 190, 40),
                                  rgb(90, 200, 90),  rgb(240, 110, 200), rgb(60, 200, 220),
                                  rgb(255, 140, 50), rgb(140, 100, 240)};

/// A wheel of kWheelSectors sectors; sector j is centred j steps clockwise from the top.
void wheel(cairo_t* cr) {
    const double cx = 50;
    const double cy = 50;
    softShadow(
        cr, [](cairo_t* c) { circlePath(c, 50, 51, 48); }, 3, 0, 1.5, {0, 0, 0}, 0.5);
    // The gold disc reaches radius 48 and the sectors only 41, so a 7 unit ring stays visible as
    // the rim.
    circlePath(cr, cx, cy, 48);
    setRadialGradient(cr, cx, cy - 10, 50, rgb(255, 225, 120), rgb(190, 110, 10));
    cairo_fill(cr);
    const double step = 2 * kPi / kWheelSectors;
    for (int j = 0; j < kWheelSectors; ++j) {
        // Cairo angles run clockwise from +x; the top is -pi/2.
        const double centre = -kPi / 2 + step * j;
        // Starting at the centre makes cairo_arc add a straight line to the start of the arc, and
        // closing the path adds the other side of the wedge. With 8 sectors, for example, step is
        // 45 degrees and j = 2 is centred on angle 0, the right-hand side.
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, 41, centre - step / 2, centre + step / 2);
        cairo_close_path(cr);
        // The 8 is the length of kSectorColours; the two must change together.
        const Rgb c = kSectorColours[j % 8];
        setRadialGradient(cr, cx, cy, 41, lighter(c, 0.35), c);
        cairo_fill_preserve(cr);
        setColour(cr, {1, 1, 1}, 0.85);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    // Bulbs on the rim.
    for (int i = 0; i < kWheelSectors * 2; ++i) {
        // Two bulbs per sector, half a step apart: even ones sit at a sector's centre, odd ones on
        // the border between two. Radius 44.5 is the middle of the rim, between 41 and 48.
        const double a = -kPi / 2 + step / 2 * i;
        circlePath(cr, cx + 44.5 * std::cos(a), cy + 44.5 * std::sin(a), 1.7);
        setColour(cr, i % 2 == 0 ? rgb(255, 255, 230) : rgb(255, 240, 150));
        cairo_fill(cr);
    }
    // Drawn after the sectors, so that this ring covers the outer ends of their white outlines.
    circlePath(cr, cx, cy, 41);
    setColour(cr, rgb(120, 60, 0), 0.6);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Hub.
    circlePath(cr, cx, cy, 9);
    fillAndOutline(cr, rgb(255, 240, 170), rgb(220, 140, 20), 41, 59, rgb(120, 60, 0), 1.2);
    cairo_save(cr);
    // Read from the last call up: move the centre of the symbol's 100 x 100 box to the origin,
    // shrink it to 13 units, then move it to the hub. cardBack, cardFront and giftOpen place their
    // inner pictures the same way.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, 0.13, 0.13);
    cairo_translate(cr, -50, -50);
    symbol::star(cr);
    cairo_restore(cr);
}

/// The pointer at the top of the wheel, tip down.
void pointer(cairo_t* cr) {
    softShadow(
        cr,
        [](cairo_t* c) {
            // The same triangle as the pointer's own path below; edit both together or the shadow
            // no longer fits.
            cairo_move_to(c, 22, 12);
            cairo_line_to(c, 78, 12);
            cairo_line_to(c, 50, 92);
            cairo_close_path(c);
        },
        3, 0, 2, {0, 0, 0}, 0.45);
    cairo_move_to(cr, 22, 12);
    cairo_line_to(cr, 78, 12);
    cairo_line_to(cr, 50, 92);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(255, 90, 90), rgb(190, 10, 30), 12, 92, rgb(90, 0, 10), 2.5);
    circlePath(cr, 50, 28, 9);
    // 19 and 37 are the top and bottom of the circle, 28 - 9 and 28 + 9, so the colours span
    // exactly its height.
    fillAndOutline(cr, rgb(255, 250, 220), rgb(230, 200, 120), 19, 37, rgb(120, 60, 0), 1.5);
}

/// A face-down card: a framed pattern of diamonds.
void cardBack(cairo_t* cr) {
    softShadow(
        cr, [](cairo_t* c) { roundedRectPath(c, 14, 4, 72, 92, 8); }, 3, 0, 2, {0, 0, 0}, 0.45);
    roundedRectPath(cr, 14, 4, 72, 92, 8);
    fillAndOutline(cr, rgb(255, 255, 255), rgb(225, 230, 240), 4, 96, rgb(60, 60, 90), 1.5);
    roundedRectPath(cr, 20, 10, 60, 80, 5);
    setVerticalGradient(cr, 10, 90, rgb(90, 70, 230), rgb(40, 20, 140));
    cairo_fill(cr);
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
            // Odd rows shift by 6, half the spacing, to interlock with the even ones. Even rows
            // run from 26 to 74; in odd rows the fifth diamond would land at 80, on the frame's
            // edge, and is skipped, which leaves four.
            const double x = 26 + col * 12 + (row % 2) * 6;
            const double y = 16 + row * 11.5;
            if (x > 76) {
                continue;
            }
            cairo_move_to(cr, x, y - 4);
            cairo_line_to(cr, x + 3.5, y);
            cairo_line_to(cr, x, y + 4);
            cairo_line_to(cr, x - 3.5, y);
            cairo_close_path(cr);
        }
    }
    // The diamonds form a single path and are filled in one go after the loops.
    setColour(cr, {1, 1, 1}, 0.22);
    cairo_fill(cr);
    // The disc hides the diamonds behind the star, which would otherwise show through around it.
    circlePath(cr, 50, 50, 13);
    setColour(cr, rgb(255, 210, 60));
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    cairo_scale(cr, 0.2, 0.2);
    cairo_translate(cr, -50, -50);
    symbol::star(cr);
    cairo_restore(cr);
}

/// A card turned face up: white with a coin in the middle.
void cardFront(cairo_t* cr) {
    roundedRectPath(cr, 14, 4, 72, 92, 8);
    fillAndOutline(cr, rgb(255, 252, 235), rgb(250, 230, 170), 4, 96, rgb(160, 110, 20), 2);
    cairo_save(cr);
    // The coin's box is 45 units wide and centred 8 above the middle of the card, so it spans y =
    // 19.5 to 64.5 and leaves the lower part of the card empty.
    cairo_translate(cr, 50, 42);
    cairo_scale(cr, 0.45, 0.45);
    cairo_translate(cr, -50, -50);
    symbol::coin(cr);
    cairo_restore(cr);
}

/// The light around the card the shuffle is on.
void cardGlow(cairo_t* cr) {
    for (int i = 0; i < 5; ++i) {
        // Each outline is 1 unit further in and more opaque, from 0.12 to 0.44. The strokes are
        // 2.5 wide and so overlap, building a glow that is strongest near the card. The innermost
        // rectangle, 76 x 96 at (12, 2), lies 2 units outside the card's own 72 x 92 at (14, 4).
        roundedRectPath(cr, 8 + i, -2 + i, 84 - 2 * i, 104 - 2 * i, 12);
        setColour(cr, rgb(255, 235, 90), 0.12 + 0.08 * i);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
}

/// Rays of light behind a prize.
void rays(cairo_t* cr) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(50, 50, 4, 50, 50, 50);
    addStop(glow, 0, rgb(255, 250, 200), 0.9);
    addStop(glow, 1, rgb(255, 200, 60), 0);
    for (int i = 0; i < 16; ++i) {
        // The rays are 22.5 degrees (about 0.39 radians) apart and 0.18 radians wide, so the gaps
        // are slightly wider than the rays.
        const double a = 2 * kPi * i / 16;
        cairo_move_to(cr, 50, 50);
        cairo_arc(cr, 50, 50, 50, a - 0.09, a + 0.09);
        cairo_close_path(cr);
    }
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    circlePath(cr, 50, 50, 22);
    // The same gradient is painted a second time over the middle, which makes the core brighter
    // than the rays. The pattern is therefore destroyed only after this second use.
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

/// A four-pointed glint that twinkles on the menu's artwork.
void sparkle(cairo_t* cr) {
    // The outer radius of 48 is the distance from the centre to each tip, so the points fade out
    // completely instead of ending sharply.
    cairo_pattern_t* glow = cairo_pattern_create_radial(50, 50, 2, 50, 50, 48);
    addStop(glow, 0, rgb(255, 255, 255), 1);
    addStop(glow, 0.35, rgb(255, 245, 190), 0.9);
    addStop(glow, 1, rgb(255, 220, 90), 0);
    cairo_move_to(cr, 50, 2);
    // Each side is a curve whose control points lie close to the centre, which pulls it inwards
    // and leaves four thin points.
    cairo_curve_to(cr, 54, 42, 58, 46, 98, 50);
    cairo_curve_to(cr, 58, 54, 54, 58, 50, 98);
    cairo_curve_to(cr, 46, 58, 42, 54, 2, 50);
    cairo_curve_to(cr, 42, 46, 46, 42, 50, 2);
    cairo_close_path(cr);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

/// The gift box with its lid lifted and light coming out.
void giftOpen(cairo_t* cr) {
    // The rays are scaled to 0.7 around (50, 40), spanning y = 5 to 75. They come first so that
    // the box, which starts at y = 50, covers their lower part and the light seems to rise out of
    // it.
    cairo_save(cr);
    cairo_translate(cr, 50, 40);
    cairo_scale(cr, 0.7, 0.7);
    cairo_translate(cr, -50, -50);
    rays(cr);
    cairo_restore(cr);
    roundedRectPath(cr, 14, 50, 72, 44, 6);
    fillAndOutline(cr, rgb(255, 100, 140), rgb(210, 30, 80), 50, 94, rgb(130, 10, 50));
    cairo_rectangle(cr, 44, 50, 12, 44);
    setColour(cr, rgb(255, 220, 60));
    cairo_fill(cr);
    cairo_save(cr);
    // The lid is drawn in its own coordinates, tilted about 20 degrees anticlockwise around (30,
    // 18). It runs from x = -22 to 38 there, so the ribbon from 2 to 14 is centred on it, and is
    // as wide as the ribbon on the box.
    cairo_translate(cr, 30, 18);
    cairo_rotate(cr, -0.35);
    roundedRectPath(cr, -22, -8, 60, 16, 5);
    fillAndOutline(cr, rgb(255, 130, 160), rgb(220, 40, 90), -8, 8, rgb(130, 10, 50));
    cairo_rectangle(cr, 2, -8, 12, 16);
    setColour(cr, rgb(255, 220, 60));
    cairo_fill(cr);
    cairo_restore(cr);
}

using RewardFn = void (*)(cairo_t*);

// Built on the first call and kept. The keys are views of string literals, which live as long as
// the program; a key made from a temporary string would dangle. A new picture needs only a
// function and an entry here to be registered by addRewardSprites.
const std::map<std::string_view, RewardFn>& pictures() {
    static const std::map<std::string_view, RewardFn> all = {
        {"wheel", wheel},
        {"pointer", pointer},
        {"card_back", cardBack},
        {"card_front", cardFront},
        {"card_glow", cardGlow},
        {"rays", rays},
        {"gift_closed", symbol::gift},
        {"gift_open", giftOpen},
        {"sparkle", sparkle},
    };
    return all;
}

} // namespace

void addRewardSprites(SpriteCatalogue& catalogue) {
    for (const auto& [name, draw] : pictures()) {
        // The function pointer is copied into the lambda by name. fitBox runs first because the
        // drawing functions work in a 100 x 100 box and do not know the real size.
        catalogue.add(rewardKey(name), [draw = draw](cairo_t* cr, double w, double h) {
            fitBox(cr, w, h, 100, 100);
            draw(cr);
        });
    }
}

} // namespace art
