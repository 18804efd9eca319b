// Shop pictures: the tab icons, a badge per phrase pack, the selection frame, the owned check,
// the video badge and the item card. Icons use a 100 x 100 design box; the frame and the card
// are drawn for the exact size asked.

#include "art/catalogue.h"
#include "art/draw.h"
#include "art/sprite_keys.h"
#include "art/symbols.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace art {

namespace {

// Draws the shop's pictures with cairo and registers each one in a SpriteCatalogue as a callback.
// addShopSprites is the only way in: it walks the icons() map and the phrase pack numbers, and
// wraps those drawings so that fitBox maps the 100 x 100 box onto the requested size first. The
// frame and the card take the real width and height instead. Nothing is kept between drawings; the
// cairo context carries the current path and colour from helper to helper. Fills and strokes
// consume that path unless the call ends in _preserve, and later shapes cover earlier ones, so the
// order of steps matters.
constexpr double kPi = std::numbers::pi;

/// Draws a 100 x 100 symbol scaled by `scale` around (cx, cy) of the design box.
void symbolAt(cairo_t* cr, void (*draw)(cairo_t*), double cx, double cy, double scale) {
    cairo_save(cr);
    // Puts the symbol's own centre (50, 50) on (cx, cy). For the dice in tabSkins, 38 - 31 = 7 and
    // 44 - 31 = 13, so the symbol covers x 7 to 69 and y 13 to 75.
    cairo_translate(cr, cx - 50 * scale, cy - 50 * scale);
    cairo_scale(cr, scale, scale);
    draw(cr);
    cairo_restore(cr);
}

// Strokes whatever path the caller has built and clears it. Width, cap and join stay set on the
// context afterwards.
void roundStroke(cairo_t* cr, Rgb c, double width) {
    setColour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// The offsets are for s = 1, where the mark is 30 wide and 22 high; the line width grows with s so
// the proportions hold.
void checkMark(cairo_t* cr, double cx, double cy, double s, Rgb c) {
    cairo_move_to(cr, cx - 14 * s, cy + 1 * s);
    cairo_line_to(cr, cx - 4 * s, cy + 11 * s);
    cairo_line_to(cr, cx + 16 * s, cy - 11 * s);
    roundStroke(cr, c, 7 * s);
}

/// A round speech bubble with a tail at the lower left, in the colour.
void speechBubblePath(cairo_t* cr, double cx, double cy, double r) {
    // Starts afresh, since cairo_arc would otherwise draw a line from the current point to the
    // start of the arc.
    cairo_new_sub_path(cr);
    // Angles grow clockwise on screen, so the arc runs from the lower left over the top to just
    // past the bottom. The gap it leaves is where the next line pulls out the tail.
    cairo_arc(cr, cx, cy, r, 0.78 * kPi, 2.52 * kPi);
    cairo_line_to(cr, cx - r * 0.9, cy + r * 1.1);
    cairo_close_path(cr);
}

void colouredBubble(cairo_t* cr, Rgb c) {
    // The shadow uses the same centre and radius as the bubble below; change both together or the
    // shadow slips out of place.
    softShadow(
        cr, [](cairo_t* s) { speechBubblePath(s, 50, 46, 38); }, 4, 0, 3, {0, 0, 0}, 0.35);
    speechBubblePath(cr, 50, 46, 38);
    fillAndOutline(cr, lighter(c, 0.35), darker(c, 0.1), 8, 92, darker(c, 0.5), 2.5);
    ellipsePath(cr, 46, 24, 24, 10);
    glossOver(cr, 14, 34, 0.4);
}

// ---- tab icons --------------------------------------------------------------------------

void tabSkins(cairo_t* cr) {
    symbolAt(cr, symbol::dice, 38, 44, 0.62);
    // A pawn beside the dice: body and head.
    cairo_move_to(cr, 58, 88);
    cairo_curve_to(cr, 60, 76, 68, 72, 69, 62);
    cairo_line_to(cr, 81, 62);
    cairo_curve_to(cr, 82, 72, 90, 76, 92, 88);
    cairo_close_path(cr);
    fillAndOutline(cr, rgb(255, 120, 110), rgb(210, 30, 30), 60, 90, rgb(110, 0, 0), 2);
    // The head reaches down to y 63 and is painted after the body, so it hides the body's flat top
    // edge at 62.
    circlePath(cr, 75, 52, 11);
    fillAndOutline(cr, rgb(255, 140, 130), rgb(220, 40, 40), 40, 64, rgb(110, 0, 0), 2);
}

void tabPhrases(cairo_t* cr) {
    colouredBubble(cr, rgb(40, 150, 255));
    for (int i = 0; i < 3; ++i) {
        const double y = 34 + i * 12;
        cairo_move_to(cr, 32, y);
        // The third line stops at 56 instead of 68, like the short last line of a paragraph.
        cairo_line_to(cr, i == 2 ? 56 : 68, y);
    }
    roundStroke(cr, {1, 1, 1}, 6);
}

// All measures are multiples of r, so the face keeps its look at the tab's radius 40 and the pack
// badge's 21.
void smiley(cairo_t* cr, double cx, double cy, double r, bool laughing) {
    circlePath(cr, cx, cy, r);
    fillAndOutline(cr, rgb(255, 230, 90), rgb(250, 170, 20), cy - r, cy + r, rgb(150, 80, 0), 2.5);
    const Rgb ink = rgb(90, 50, 10);
    if (laughing) {
        // Squeezed-shut eyes: each side goes from an outer point to an inner one and back out,
        // giving > on the left and < on the right.
        for (double side : {-1.0, 1.0}) {
            cairo_move_to(cr, cx + side * r * 0.5, cy - r * 0.32);
            cairo_line_to(cr, cx + side * r * 0.28, cy - r * 0.2);
            cairo_line_to(cr, cx + side * r * 0.5, cy - r * 0.08);
        }
        // The eyes are stroked before the mouth path starts; otherwise the mouth's red fill would
        // take them in too.
        roundStroke(cr, ink, r * 0.1);
        cairo_move_to(cr, cx - r * 0.55, cy + r * 0.08);
        cairo_curve_to(cr, cx - r * 0.4, cy + r * 0.75, cx + r * 0.4, cy + r * 0.75, cx + r * 0.55,
                       cy + r * 0.08);
        cairo_close_path(cr);
        setColour(cr, rgb(170, 30, 40));
        cairo_fill_preserve(cr);
        roundStroke(cr, ink, r * 0.08);
        return;
    }
    for (double side : {-1.0, 1.0}) {
        ellipsePath(cr, cx + side * r * 0.36, cy - r * 0.22, r * 0.11, r * 0.17);
    }
    setColour(cr, ink);
    cairo_fill(cr);
    cairo_new_sub_path(cr);
    // Between 0.15 and 0.85 pi the arc passes through the bottom of the circle, because y points
    // down, and so it smiles.
    cairo_arc(cr, cx, cy + r * 0.05, r * 0.52, 0.15 * kPi, 0.85 * kPi);
    roundStroke(cr, ink, r * 0.1);
}

void tabEmoji(cairo_t* cr) {
    softShadow(
        cr, [](cairo_t* s) { circlePath(s, 50, 50, 40); }, 4, 0, 3, {0, 0, 0}, 0.35);
    smiley(cr, 50, 50, 40, false);
}

void tabOwned(cairo_t* cr) {
    // A shopping bag with a check on it.
    cairo_new_sub_path(cr);
    // From pi to 2 pi the arc is the upper half circle, the handle. It ends at y 34, and the bag
    // painted next starts at 32 and covers the ends.
    cairo_arc(cr, 50, 34, 14, kPi, 2 * kPi);
    roundStroke(cr, rgb(120, 70, 20), 5);
    roundedRectPath(cr, 20, 32, 60, 58, 9);
    fillAndOutline(cr, rgb(255, 190, 80), rgb(235, 120, 20), 32, 90, rgb(120, 60, 0), 2.5);
    checkMark(cr, 50, 62, 1.2, {1, 1, 1});
}

// ---- badges -----------------------------------------------------------------------------

void owned(cairo_t* cr) {
    // A darker disc two units lower shows as a thin rim under the main one.
    circlePath(cr, 50, 52, 42);
    setColour(cr, rgb(20, 100, 30));
    cairo_fill(cr);
    circlePath(cr, 50, 50, 42);
    fillAndOutline(cr, rgb(120, 230, 110), rgb(40, 170, 50), 8, 92, rgb(20, 90, 20), 2.5);
    checkMark(cr, 50, 50, 1.6, {1, 1, 1});
}

void video(cairo_t* cr) {
    roundedRectPath(cr, 8, 22, 84, 58, 12);
    fillAndOutline(cr, rgb(255, 110, 90), rgb(220, 30, 40), 22, 80, rgb(120, 0, 10), 2.5);
    // The highlight spans y 25 to 47, the same range passed to glossOver; move them together.
    roundedRectPath(cr, 12, 25, 76, 22, 8);
    glossOver(cr, 25, 47, 0.35);
    cairo_move_to(cr, 41, 36);
    cairo_line_to(cr, 64, 51);
    cairo_line_to(cr, 41, 66);
    cairo_close_path(cr);
    setColour(cr, {1, 1, 1});
    cairo_fill(cr);
}

// ---- phrase packs -----------------------------------------------------------------------

void talkDots(cairo_t* cr) {
    for (int i = 0; i < 3; ++i) {
        circlePath(cr, 34 + i * 16, 46, 6);
    }
    setColour(cr, {1, 1, 1});
    cairo_fill(cr);
}

// Colour and picture are chosen separately. The clamp keeps the colour index inside the table,
// while a pack outside 0 to 4 gets the talking dots: pack 9 would show the last colour with dots.
// A new pack needs a colour, a wider clamp and its own case.
void phrasePack(cairo_t* cr, int pack) {
    static constexpr Rgb colours[] = {rgb(255, 120, 40), rgb(40, 170, 255), rgb(170, 80, 240),
                                      rgb(60, 200, 90),  rgb(255, 70, 120), rgb(30, 190, 190)};
    colouredBubble(cr, colours[std::clamp(pack, 0, 5)]);
    switch (pack) {
    case 0: // Motivate
        symbolAt(cr, symbol::thumbsUp, 50, 46, 0.5);
        break;
    case 1: // Emoticons
        smiley(cr, 50, 46, 21, false);
        break;
    case 2: // Cheers
        symbolAt(cr, symbol::trophy, 50, 46, 0.5);
        break;
    case 3: // Gags
        symbolAt(cr, symbol::lightning, 50, 46, 0.52);
        break;
    case 4: // Laughing
        smiley(cr, 50, 46, 21, true);
        break;
    default: // Talking
        talkDots(cr);
        break;
    }
}

// ---- pieces drawn at the exact size -----------------------------------------------------

void selectedFrame(cairo_t* cr, double w, double h) {
    const double line = std::max(2.0, std::min(w, h) * 0.05);
    const double r = std::min(w, h) * 0.14;
    // Leaves room for the glow: its widest stroke is 3.4 lines wide, so it reaches 1.7 lines
    // outwards, just under this 1.8.
    const double inset = line * 1.8;
    auto ring = [&](cairo_t* c) {
        roundedRectPath(c, inset, inset, w - 2 * inset, h - 2 * inset, r);
    };
    // A soft glow: wider, fainter strokes under the ring.
    for (int i = 3; i >= 1; --i) {
        ring(cr);
        setColour(cr, rgb(140, 255, 130), 0.22);
        cairo_set_line_width(cr, line * (1 + i * 0.8));
        cairo_stroke(cr);
    }
    ring(cr);
    setColour(cr, rgb(70, 220, 80));
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
    // The check badge in the upper right corner.
    const double badge = std::min(w, h) * 0.16;
    // The badge overlaps the ring by a tenth of its radius. In a 200 x 240 picture line is 10,
    // inset 18 and badge 32, so the centre is at x 153.2 and the right edge at 185.2.
    const double cx = w - inset - badge * 0.9;
    const double cy = inset + badge * 0.9;
    circlePath(cr, cx, cy, badge);
    setColour(cr, rgb(50, 190, 60));
    cairo_fill_preserve(cr);
    setColour(cr, {1, 1, 1});
    cairo_set_line_width(cr, std::max(1.0, badge * 0.15));
    cairo_stroke(cr);
    checkMark(cr, cx, cy, badge / 28, {1, 1, 1});
}

void tile(cairo_t* cr, double w, double h) {
    // One value serves as the margin around the card and as the size handed to softShadow, so both
    // scale together. A 200 x 240 card gets 8.
    const double m = std::max(1.0, std::min(w, h) * 0.04);
    const double r = std::min(w, h) * 0.14;
    auto shape = [&](cairo_t* c) { roundedRectPath(c, m, m, w - 2 * m, h - 2 * m, r); };
    softShadow(cr, shape, m, 0, m * 0.5, {0, 0, 0}, 0.35);
    shape(cr);
    setRadialGradient(cr, w / 2, h * 0.4, std::max(w, h) * 0.7, rgb(255, 255, 255),
                      rgb(205, 216, 240));
    cairo_fill_preserve(cr);
    setColour(cr, rgb(150, 162, 200));
    cairo_set_line_width(cr, std::max(1.0, std::min(w, h) * 0.02));
    cairo_stroke(cr);
}

using IconFn = void (*)(cairo_t*);

// Built on the first call and kept. The string_view keys may stay as they are because they point
// at literals. The names here, with "selected" and "tile", match kShopNames.
const std::map<std::string_view, IconFn>& icons() {
    static const std::map<std::string_view, IconFn> all = {
        {"tab_skins", tabSkins}, {"tab_phrases", tabPhrases},
        {"tab_emoji", tabEmoji}, {"tab_owned", tabOwned},
        {"owned", owned},        {"video", video},
    };
    return all;
}

} // namespace

void addShopSprites(SpriteCatalogue& catalogue) {
    for (const auto& [name, draw] : icons()) {
        // Copies the function pointer into the callback, which then does not depend on the loop's
        // variables.
        catalogue.add(shopKey(name), [draw = draw](cairo_t* cr, double w, double h) {
            fitBox(cr, w, h, 100, 100);
            draw(cr);
        });
    }
    // Registered without fitBox, because these two work out line widths and corners from the real
    // size.
    catalogue.add(shopKey("selected"), selectedFrame);
    catalogue.add(shopKey("tile"), tile);
    for (int pack = 0; pack < kPhrasePackCount; ++pack) {
        catalogue.add(phrasePackKey(pack), [pack](cairo_t* cr, double w, double h) {
            fitBox(cr, w, h, 100, 100);
            phrasePack(cr, pack);
        });
    }
}

} // namespace art
