// The Ludo board of each table and its frame decoration. Drawn in grid units: one unit is one
// cell of the 15x15 grid, so the picture lines up with board/board_grid.h at any size.

#include "art/art.h"
#include "art/catalogue.h"
#include "art/draw.h"
#include "art/sprite_keys.h"
#include "grid/board_grid.h"

#include <cmath>
#include <numbers>
#include <string>

namespace art {

namespace {

// Registers two pictures per table, the board and a frame with an open middle, and paints them
// with cairo when asked. addBoardSprites stores closures; when one runs, drawBoard or drawDecor
// takes the table's colours and pattern from theme, scales the context with fitBox and paints in
// layers, where later layers hide parts of earlier ones. The helpers share the cairo context,
// whose path, clip, transform and line settings carry over between calls, so they save and restore
// where a change must not leak.
constexpr double kGrid = board::kGridSize;

// Colour index (red, blue, yellow, green) of each display position's yard.
constexpr int kYardColour[4] = {2, 3, 0, 1};

// Selects both the texture in drawPattern and the ornament in drawCornerOrnament. A new value
// needs its own case in drawPattern, which has no default.
enum class Pattern {
    WoodGrain,
    MarbleVeins,
    NightStars,
    CandyStripes,
    Waves,
    Leaves,
    Damask,
    Frost
};

/// The look of one table.
struct Theme {
    Rgb baseTop, baseBottom; // board body behind yards and squares
    Rgb square;              // plain track square
    Rgb gridLine;            // lines between squares
    Rgb yardInner;           // the rest area inside a yard
    Rgb star;                // star mark of the star squares
    Rgb frame, frameLight;   // decoration frame
    // Used by drawSurfacePattern; drawBase prints the same pattern on the body in a lightened
    // baseTop instead.
    Rgb ink;                 // pattern printed on squares and rest areas
    Pattern pattern{};
};

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Rows follow the table numbers and values follow the field order of Theme. The index
// must lie in 0 to kTableCount - 1.
const Theme& theme(int table) {
    static const Theme themes[kTableCount] = {
        // wood
        {rgb(178, 118, 64), rgb(120, 72, 36), rgb(242, 212, 166), rgb(104, 64, 30),
         rgb(238, 206, 160), rgb(150, 96, 40), rgb(96, 52, 22), rgb(220, 170, 100),
         rgb(150, 100, 50), Pattern::WoodGrain},
        // marble
        {rgb(236, 236, 242), rgb(196, 198, 210), rgb(252, 252, 254), rgb(168, 170, 186),
         rgb(246, 246, 250), rgb(190, 160, 90), rgb(186, 146, 56), rgb(252, 226, 140),
         rgb(140, 140, 165), Pattern::MarbleVeins},
        // night
        {rgb(36, 40, 92), rgb(12, 14, 42), rgb(48, 56, 118), rgb(110, 120, 210), rgb(30, 36, 84),
         rgb(255, 214, 90), rgb(50, 50, 130), rgb(160, 180, 255), rgb(255, 255, 230),
         Pattern::NightStars},
        // candy
        {rgb(255, 182, 216), rgb(236, 120, 176), rgb(255, 214, 234), rgb(232, 120, 172),
         rgb(255, 222, 238), rgb(236, 96, 170), rgb(226, 60, 146), rgb(255, 214, 236),
         rgb(255, 255, 255), Pattern::CandyStripes},
        // ocean
        {rgb(70, 180, 226), rgb(16, 96, 170), rgb(200, 240, 250), rgb(40, 130, 186),
         rgb(200, 238, 250), rgb(250, 196, 90), rgb(10, 76, 136), rgb(120, 220, 240),
         rgb(255, 255, 255), Pattern::Waves},
        // jungle
        {rgb(84, 140, 62), rgb(34, 86, 34), rgb(226, 244, 190), rgb(56, 108, 44),
         rgb(222, 240, 186), rgb(200, 150, 40), rgb(60, 90, 30), rgb(170, 212, 90),
         rgb(120, 170, 70), Pattern::Leaves},
        // royal
        {rgb(118, 38, 140), rgb(66, 14, 86), rgb(255, 244, 222), rgb(150, 96, 40),
         rgb(252, 238, 210), rgb(206, 150, 30), rgb(120, 30, 140), rgb(255, 220, 110),
         rgb(206, 160, 70), Pattern::Damask},
        // ice
        {rgb(200, 234, 255), rgb(132, 188, 236), rgb(218, 236, 255), rgb(120, 170, 224),
         rgb(222, 238, 255), rgb(90, 160, 230), rgb(90, 150, 210), rgb(236, 250, 255),
         rgb(150, 200, 240), Pattern::Frost},
    };
    return themes[table];
}

// Deterministic pseudo-random numbers for patterns, so every render is identical.
double hash01(int i, int salt) {
    // The salt gives each use its own series, so a star's x, y and radius don't move together for
    // the same i. Unsigned overflow wraps by definition, which the mixing relies on.
    unsigned x = static_cast<unsigned>(i) * 2654435761u ^ static_cast<unsigned>(salt) * 40503u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // The low 16 bits give 0 to 1 with both ends possible: 0xffff maps to exactly 1.0.
    return (x & 0xffffu) / 65535.0;
}

// Covers the whole grid; a clip set by the caller still holds, because cairo intersects it with
// the one set here. alpha scales the opacity each case chooses. The path must be empty on entry,
// or the old outline would join the clip.
void drawPattern(cairo_t* cr, const Theme& t, Rgb ink, double alpha) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, kGrid, kGrid);
    cairo_clip(cr);
    switch (t.pattern) {
    case Pattern::WoodGrain:
        cairo_set_line_width(cr, 0.06);
        // Grains start 0.4 apart and shift down by at most 0.2, so they keep their order at the
        // left edge; six steps of 2.5 reach the right edge at 15.
        for (int i = 0; i < 40; ++i) {
            const double y = i * 0.4 + hash01(i, 1) * 0.2;
            setColour(cr, ink, 0.5 * alpha);
            cairo_move_to(cr, 0, y);
            for (int k = 1; k <= 6; ++k) {
                cairo_line_to(cr, k * 2.5, y + std::sin(k * 1.3 + i) * 0.12);
            }
            cairo_stroke(cr);
        }
        break;
    case Pattern::MarbleVeins:
        for (int i = 0; i < 9; ++i) {
            cairo_set_line_width(cr, 0.03 + hash01(i, 2) * 0.05);
            setColour(cr, ink, 0.5 * alpha);
            double x = hash01(i, 3) * kGrid;
            cairo_move_to(cr, x, 0);
            for (int k = 1; k <= 8; ++k) {
                // Each step drifts at most 1.5 to either side of the last x. i * 10 + k is unique
                // per vein and step, since k stays below 10.
                x += (hash01(i * 10 + k, 4) - 0.5) * 3;
                cairo_line_to(cr, x, k * kGrid / 8);
            }
            cairo_stroke(cr);
        }
        break;
    case Pattern::NightStars:
        for (int i = 0; i < 90; ++i) {
            setColour(cr, ink, (0.35 + hash01(i, 5) * 0.5) * alpha);
            circlePath(cr, hash01(i, 6) * kGrid, hash01(i, 7) * kGrid, 0.02 + hash01(i, 8) * 0.05);
            cairo_fill(cr);
        }
        break;
    case Pattern::CandyStripes:
        setColour(cr, ink, 0.3 * alpha);
        // Stripes slant 15 units to the right on their way down, so the negative starts are needed
        // to fill the lower left: stripe -10 begins off the board and reaches the bottom edge at x
        // = 5.
        for (int i = -15; i < 15; ++i) {
            cairo_move_to(cr, i * 1.0, 0);
            cairo_line_to(cr, i * 1.0 + 0.5, 0);
            cairo_line_to(cr, i * 1.0 + 0.5 + kGrid, kGrid);
            cairo_line_to(cr, i * 1.0 + kGrid, kGrid);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        break;
    case Pattern::Waves:
        cairo_set_line_width(cr, 0.07);
        setColour(cr, ink, 0.3 * alpha);
        for (int row = 0; row < 30; ++row) {
            const double y = row * 0.5;
            cairo_move_to(cr, 0, y);
            for (double x = 0; x < kGrid; x += 1) {
                cairo_curve_to(cr, x + 0.25, y - 0.15, x + 0.75, y + 0.15, x + 1, y);
            }
            cairo_stroke(cr);
        }
        break;
    case Pattern::Leaves:
        for (int i = 0; i < 60; ++i) {
            // Translate and rotate add to the current transform; without this save and its restore
            // each leaf would be placed relative to the previous one.
            cairo_save(cr);
            cairo_translate(cr, hash01(i, 9) * kGrid, hash01(i, 10) * kGrid);
            cairo_rotate(cr, hash01(i, 11) * 6.28);
            ellipsePath(cr, 0, 0, 0.45, 0.16);
            setColour(cr, ink, 0.4 * alpha);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        break;
    case Pattern::Damask:
        setColour(cr, ink, 0.25 * alpha);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                const double x = c * 2 + (r % 2);
                const double y = r * 2;
                starPath(cr, x, y, 0.5, 0.2, 4);
                cairo_fill(cr);
            }
        }
        break;
    case Pattern::Frost:
        cairo_set_line_width(cr, 0.04);
        setColour(cr, ink, 0.6 * alpha);
        for (int i = 0; i < 26; ++i) {
            const double x = hash01(i, 12) * kGrid;
            const double y = hash01(i, 13) * kGrid;
            const double s = 0.15 + hash01(i, 14) * 0.25;
            // Three lines through the middle at 0, 60 and 120 degrees make six arms. One stroke
            // for all three keeps the translucent ink from building up where they cross.
            for (int k = 0; k < 3; ++k) {
                const double a = k * std::numbers::pi / 3;
                cairo_move_to(cr, x - s * std::cos(a), y - s * std::sin(a));
                cairo_line_to(cr, x + s * std::cos(a), y + s * std::sin(a));
            }
            cairo_stroke(cr);
        }
        break;
    }
    cairo_restore(cr);
}

void drawBase(cairo_t* cr, const Theme& t) {
    roundedRectPath(cr, 0, 0, kGrid, kGrid, 0.25);
    setVerticalGradient(cr, 0, kGrid, t.baseTop, t.baseBottom);
    cairo_fill(cr);
    drawPattern(cr, t, lighter(t.baseTop, 0.35), 1.0);
}

// Adds a rounded cell outline to the path without painting, so callers can fill one or collect
// many for a clip. With inset 0.06 the cell at column 6 spans x from 6.06 to 6.94.
void cellRect(cairo_t* cr, board::GridCell cell, double inset, double radius) {
    roundedRectPath(cr, cell.column + inset, cell.row + inset, 1 - 2 * inset, 1 - 2 * inset,
                    radius);
}

// A square of the track: soft gradient, a thin bevel.
void fillCell(cairo_t* cr, board::GridCell cell, Rgb colour) {
    cellRect(cr, cell, 0.06, 0.1);
    setVerticalGradient(cr, cell.row, cell.row + 1, lighter(colour, 0.18), darker(colour, 0.06));
    cairo_fill_preserve(cr);
    setColour(cr, {1, 1, 1}, 0.35);
    cairo_set_line_width(cr, 0.03);
    cairo_stroke(cr);
}

// Just the direction between the cells matters, not their distance; the arrow stays within the
// first one. Rows grow downwards like cairo's y, so a step to the row above gives atan2(-1, 0), or
// -90 degrees, and turns the tip from +x to up.
void drawArrow(cairo_t* cr, board::GridCell from, board::GridCell to) {
    const double cx = from.column + 0.5;
    const double cy = from.row + 0.5;
    const double angle = std::atan2(to.row - from.row, to.column - from.column);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_move_to(cr, 0.34, 0);
    cairo_line_to(cr, 0.02, -0.3);
    cairo_line_to(cr, 0.02, -0.12);
    cairo_line_to(cr, -0.32, -0.12);
    cairo_line_to(cr, -0.32, 0.12);
    cairo_line_to(cr, 0.02, 0.12);
    cairo_line_to(cr, 0.02, 0.3);
    cairo_close_path(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, {0, 0, 0}, 0.25);
    cairo_set_line_width(cr, 0.08);
    // The white fill that follows covers the inner half of this dark outline, leaving a rim 0.04
    // wide.
    cairo_stroke_preserve(cr);
    setColour(cr, {1, 1, 1});
    cairo_fill(cr);
    cairo_restore(cr);
}

void drawStarMark(cairo_t* cr, board::GridCell cell, Rgb colour) {
    const double cx = cell.column + 0.5;
    const double cy = cell.row + 0.5;
    starPath(cr, cx, cy + 0.02, 0.38, 0.17, 5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setRadialGradient(cr, cx - 0.1, cy - 0.15, 0.5, lighter(colour, 0.35), darker(colour, 0.1));
    cairo_fill_preserve(cr);
    setColour(cr, darker(colour, 0.35));
    cairo_set_line_width(cr, 0.05);
    cairo_stroke(cr);
}

void drawPlainSquares(cairo_t* cr, const Theme& t) {
    // Grid lines show through the gaps between squares.
    setColour(cr, t.gridLine);
    // Two bands from 5.9 to 9.1 form the cross under the track, giving rows and columns 6 to 8 a
    // margin of 0.1. Both go into one fill: under the default winding rule their overlap in the
    // middle is painted too, while even-odd would leave it open.
    roundedRectPath(cr, 5.9, -0.05, 3.2, kGrid + 0.1, 0.15);
    roundedRectPath(cr, -0.05, 5.9, kGrid + 0.1, 3.2, 0.15);
    cairo_fill(cr);
    for (int i = 0; i < board::kRingLength; ++i) {
        fillCell(cr, board::kRing[i], t.square);
    }
}

// The table's pattern printed lightly on the plain squares and the rest areas of the yards.
void drawSurfacePattern(cairo_t* cr, const Theme& t) {
    cairo_save(cr);
    for (int i = 0; i < board::kRingLength; ++i) {
        // Inset and radius repeat those of fillCell, and the yard rectangle below repeats the rest
        // area in drawYard. Change them together, or the print spills over the edges or stops
        // short.
        cellRect(cr, board::kRing[i], 0.06, 0.1);
    }
    for (int p = 0; p < 4; ++p) {
        const board::GridCell origin = board::kYardOrigin[p];
        roundedRectPath(cr, origin.column + 0.85, origin.row + 0.85, 4.3, 4.3, 0.5);
    }
    cairo_clip(cr);
    drawPattern(cr, t, t.ink, t.pattern == Pattern::WoodGrain ? 0.45 : 0.8);
    cairo_restore(cr);
}

void drawColouredSquares(cairo_t* cr, const Theme& t) {
    for (int p = 0; p < 4; ++p) {
        const Rgb colour = playerColour(kYardColour[p]);
        // Stops one short, so the last cell of each stretch gets no square here: a length of 6
        // would give k = 0 to 4.
        for (int k = 0; k + 1 < board::kHomeStretchLength; ++k) {
            fillCell(cr, board::kHomeStretch[p][k], colour);
        }
        const int start = board::kStartRingIndex[p];
        // Covers the plain square and its print, so this must run after drawPlainSquares and
        // drawSurfacePattern.
        fillCell(cr, board::kRing[start], colour);
        // The modulo closes the ring: a start on the last index points to index 0. The star lookup
        // below wraps likewise.
        drawArrow(cr, board::kRing[start], board::kRing[(start + 1) % board::kRingLength]);
        const board::GridCell star =
            board::kRing[(start + board::kStarOffset) % board::kRingLength];
        drawStarMark(cr, star, t.star);
    }
}

void drawYard(cairo_t* cr, const Theme& t, int position) {
    const board::GridCell origin = board::kYardOrigin[position];
    const Rgb colour = playerColour(kYardColour[position]);
    const double x = origin.column + 0.12;
    const double y = origin.row + 0.12;
    const double s = 6 - 0.24;
    roundedRectPath(cr, x, y, s, s, 0.45);
    cairo_pattern_t* p = cairo_pattern_create_linear(x, y, x + s, y + s);
    addStop(p, 0, lighter(colour, 0.12));
    addStop(p, 1, darker(colour, 0.12));
    cairo_set_source(cr, p);
    // The context holds its own reference to the gradient, so this drops just ours and prevents a
    // leak.
    cairo_pattern_destroy(p);
    cairo_fill_preserve(cr);
    setColour(cr, darker(colour, 0.35));
    cairo_set_line_width(cr, 0.06);
    cairo_stroke(cr);

    // The rest area, slightly sunk into the coloured yard.
    const double ix = origin.column + 0.85;
    const double iy = origin.row + 0.85;
    const double is = 4.3;
    // Shadow lengths are converted from grid units to pixels so that they grow with the sprite: at
    // 30 pixels per unit, 0.25 becomes 7.5. The rest area painted next covers the shadow's middle
    // and leaves its rim.
    softShadow(
        cr, [&](cairo_t* c) { roundedRectPath(c, ix, iy, is, is, 0.5); }, pixelsPerUnit(cr) * 0.25,
        0, pixelsPerUnit(cr) * 0.08, darker(colour, 0.6), 0.6);
    roundedRectPath(cr, ix, iy, is, is, 0.5);
    setVerticalGradient(cr, iy, iy + is, t.yardInner, mix(t.yardInner, colour, 0.12));
    cairo_fill(cr);
}

void drawYardSpots(cairo_t* cr) {
    for (int position = 0; position < 4; ++position) {
        const Rgb colour = playerColour(kYardColour[position]);
        for (const GridPoint& spot : yardSpots(position)) {
            // A socket for a resting pawn: dark rim, coloured floor, soft inner shade.
            circlePath(cr, spot.column, spot.row, 0.72);
            // The 0.62 floor covers all but a rim 0.1 wide. Spots lie 1.9 apart and this disc is
            // 1.44 across, so neighbouring sockets don't touch.
            setColour(cr, darker(colour, 0.3));
            cairo_fill(cr);
            circlePath(cr, spot.column, spot.row, 0.62);
            setRadialGradient(cr, spot.column, spot.row + 0.12, 0.7, lighter(colour, 0.25),
                              darker(colour, 0.15));
            cairo_fill(cr);
            circlePath(cr, spot.column, spot.row - 0.05, 0.5);
            setColour(cr, {1, 1, 1}, 0.12);
            cairo_fill(cr);
        }
    }
}

void drawCentre(cairo_t* cr) {
    const double c = 7.5;
    // Triangles point at the centre from the side each home column comes in.
    const struct {
        double x1, y1, x2, y2;
        // A display position, not a colour index: position 0 owns the bottom edge from (6, 9) to
        // (9, 9) and gets colour 2, yellow.
        int position;
    } sides[4] = {{6, 9, 9, 9, 0}, {6, 6, 6, 9, 1}, {6, 6, 9, 6, 2}, {9, 6, 9, 9, 3}};
    for (const auto& s : sides) {
        const Rgb colour = playerColour(kYardColour[s.position]);
        cairo_move_to(cr, s.x1, s.y1);
        cairo_line_to(cr, s.x2, s.y2);
        cairo_line_to(cr, c, c);
        cairo_close_path(cr);
        const double mx = (s.x1 + s.x2) / 2;
        const double my = (s.y1 + s.y2) / 2;
        cairo_pattern_t* p = cairo_pattern_create_linear(mx, my, c, c);
        addStop(p, 0, darker(colour, 0.08));
        addStop(p, 1, lighter(colour, 0.3));
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        cairo_fill_preserve(cr);
        setColour(cr, {1, 1, 1}, 0.85);
        cairo_set_line_width(cr, 0.06);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    // The goal: a small golden medallion.
    circlePath(cr, c, c, 0.42);
    setRadialGradient(cr, c - 0.12, c - 0.14, 0.5, rgb(255, 244, 170), rgb(222, 160, 30));
    cairo_fill_preserve(cr);
    setColour(cr, rgb(150, 100, 10));
    cairo_set_line_width(cr, 0.05);
    cairo_stroke(cr);
    starPath(cr, c, c + 0.02, 0.26, 0.11, 5);
    setColour(cr, {1, 1, 1}, 0.9);
    cairo_fill(cr);
}

// fitBox comes first because the layers below use grid units. The pattern goes after the yards and
// plain squares it is printed on, and before the sockets and coloured squares, which cover it and
// so stay plain. drawCentre follows the home stretches and lies on top where they meet.
void drawBoard(cairo_t* cr, double w, double h, int table) {
    const Theme& t = theme(table);
    fitBox(cr, w, h, kGrid, kGrid);
    drawBase(cr, t);
    for (int p = 0; p < 4; ++p) {
        drawYard(cr, t, p);
    }
    drawPlainSquares(cr, t);
    drawSurfacePattern(cr, t);
    drawYardSpots(cr);
    drawColouredSquares(cr, t);
    drawCentre(cr);
    // A faint top light over the whole board.
    roundedRectPath(cr, 0, 0, kGrid, kGrid, 0.25);
    glossOver(cr, 0, kGrid * 0.6, 0.10);
}

// One corner ornament at the origin, pointing into the board (towards +x, +y).
void drawCornerOrnament(cairo_t* cr, const Theme& t) {
    // Line join, cap and width are not put back here; drawDecor wraps each call in a save and
    // restore.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (t.pattern) {
    case Pattern::NightStars:
        starPath(cr, 0.55, 0.55, 0.45, 0.18, 4);
        setRadialGradient(cr, 0.55, 0.55, 0.45, {1, 1, 1}, t.frameLight);
        cairo_fill(cr);
        circlePath(cr, 1.2, 0.4, 0.07);
        circlePath(cr, 0.4, 1.2, 0.07);
        setColour(cr, {1, 1, 1}, 0.9);
        cairo_fill(cr);
        break;
    case Pattern::CandyStripes:
        circlePath(cr, 0.6, 0.6, 0.45);
        setRadialGradient(cr, 0.5, 0.5, 0.5, {1, 1, 1}, t.frame);
        cairo_fill(cr);
        cairo_set_line_width(cr, 0.1);
        setColour(cr, {1, 1, 1});
        // 4.5 radians is about 258 degrees, so the ring stays open like a swirl. The fill above
        // emptied the path, so cairo adds no line from an old point to the arc's start.
        cairo_arc(cr, 0.6, 0.6, 0.25, 0, 4.5);
        cairo_stroke(cr);
        break;
    case Pattern::Waves:
        for (int i = 0; i < 3; ++i) {
            circlePath(cr, 0.45 + i * 0.35, 0.45 + (i % 2) * 0.3, 0.13 + i * 0.04);
        }
        setColour(cr, {1, 1, 1}, 0.55);
        cairo_fill_preserve(cr);
        setColour(cr, t.frame);
        cairo_set_line_width(cr, 0.04);
        cairo_stroke(cr);
        break;
    case Pattern::Leaves:
        for (int i = 0; i < 3; ++i) {
            cairo_save(cr);
            cairo_translate(cr, 0.3, 0.3);
            cairo_rotate(cr, 0.2 + i * 0.6);
            ellipsePath(cr, 0.6, 0, 0.55, 0.2);
            setVerticalGradient(cr, -0.2, 0.2, t.frameLight, t.frame);
            cairo_fill(cr);
            cairo_restore(cr);
        }
        break;
    case Pattern::Frost:
        cairo_set_line_width(cr, 0.07);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColour(cr, {1, 1, 1});
        for (int k = 0; k < 3; ++k) {
            const double a = k * std::numbers::pi / 3;
            cairo_move_to(cr, 0.6 - 0.42 * std::cos(a), 0.6 - 0.42 * std::sin(a));
            cairo_line_to(cr, 0.6 + 0.42 * std::cos(a), 0.6 + 0.42 * std::sin(a));
        }
        cairo_stroke(cr);
        break;
    default:
        // Metal corner bracket with a gem (wood, marble, royal).
        cairo_move_to(cr, 0.1, 0.1);
        cairo_line_to(cr, 1.6, 0.1);
        cairo_curve_to(cr, 1.1, 0.35, 0.55, 0.45, 0.45, 0.45);
        cairo_curve_to(cr, 0.45, 0.55, 0.35, 1.1, 0.1, 1.6);
        cairo_close_path(cr);
        cairo_set_line_width(cr, 0.04);
        setRadialGradient(cr, 0.3, 0.3, 1.4, t.frameLight, t.frame);
        cairo_fill_preserve(cr);
        setColour(cr, darker(t.frame, 0.4));
        cairo_stroke(cr);
        circlePath(cr, 0.42, 0.42, 0.16);
        setRadialGradient(cr, 0.37, 0.37, 0.2, {1, 1, 1},
                          t.pattern == Pattern::Damask ? rgb(220, 30, 80) : t.frameLight);
        cairo_fill(cr);
        break;
    }
}

void drawDecor(cairo_t* cr, double w, double h, int table) {
    const Theme& t = theme(table);
    fitBox(cr, w, h, kGrid, kGrid);
    // A frame band along the outer edge; the middle stays transparent.
    const double band = 0.22;
    roundedRectPath(cr, 0, 0, kGrid, kGrid, 0.3);
    roundedRectPath(cr, band, band, kGrid - 2 * band, kGrid - 2 * band, 0.2);
    // Even-odd makes a hole of the area inside both outlines, so just the band is painted. The
    // rule is set back afterwards because the context keeps it and the ornaments are filled with
    // that same context.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, kGrid, kGrid);
    addStop(p, 0, t.frameLight);
    addStop(p, 0.5, t.frame);
    addStop(p, 1, darker(t.frame, 0.2));
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    roundedRectPath(cr, band, band, kGrid - 2 * band, kGrid - 2 * band, 0.2);
    setColour(cr, {1, 1, 1}, 0.5);
    cairo_set_line_width(cr, 0.03);
    cairo_stroke(cr);

    for (int corner = 0; corner < 4; ++corner) {
        cairo_save(cr);
        // Turning about the board's centre carries the top left ornament to the top right, bottom
        // right and bottom left for corners 1, 2 and 3. The transform set last acts on points
        // first, so the scale works from the corner itself: a point at 0.6 moves to 0.81.
        cairo_translate(cr, kGrid / 2, kGrid / 2);
        cairo_rotate(cr, corner * std::numbers::pi / 2);
        cairo_translate(cr, -kGrid / 2, -kGrid / 2);
        cairo_scale(cr, 1.35, 1.35);
        drawCornerOrnament(cr, t);
        cairo_restore(cr);
    }
}

} // namespace

std::array<GridPoint, 4> yardSpots(int displayPosition) {
    const board::GridCell origin = board::kYardOrigin[displayPosition & 3];
    const double x = origin.column;
    const double y = origin.row;
    return {
        {{x + 2.05, y + 2.05}, {x + 3.95, y + 2.05}, {x + 2.05, y + 3.95}, {x + 3.95, y + 3.95}}};
}

// Draws nothing itself; renderSprite runs the stored closures later. They capture table by value
// because they outlive the loop.
void addBoardSprites(SpriteCatalogue& catalogue) {
    for (int table = 0; table < kTableCount; ++table) {
        catalogue.add(boardKey(table),
                      [table](cairo_t* cr, double w, double h) { drawBoard(cr, w, h, table); });
        catalogue.add(boardDecorKey(table),
                      [table](cairo_t* cr, double w, double h) { drawDecor(cr, w, h, table); });
    }
}

} // namespace art
