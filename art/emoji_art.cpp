// Emoji: six packs of twelve. Packs 0, 1, 2, 3 and 5 are the twelve expressions on different
// heads (classic, love, cat, monster, robot); pack 4 is game symbols. 100 x 100 design box.

#include "art/catalogue.h"
#include "art/draw.h"
#include "art/sprite_keys.h"
#include "art/symbols.h"

#include <cmath>

namespace art {

namespace {

enum class Head { Classic, Love, Cat, Monster, Robot };

/// The colours of one head.
struct HeadLook {
    // ink colours the facial features; fillHead uses only the other three, so parts without a face
    // pass an empty ink.
    Rgb top, bottom, line, ink;
};

// Only the monster's colours depend on the expression. Classic has no case of its own and takes
// the default colours.
HeadLook lookOf(Head head, int expression) {
    switch (head) {
    case Head::Love:
        return {rgb(255, 200, 214), rgb(250, 110, 150), rgb(190, 50, 90), rgb(120, 20, 60)};
    case Head::Cat:
        return {rgb(255, 214, 140), rgb(246, 150, 50), rgb(180, 90, 20), rgb(90, 40, 20)};
    case Head::Monster: {
        static const HeadLook looks[3] = {
            {rgb(190, 150, 255), rgb(120, 70, 220), rgb(70, 30, 150), rgb(40, 10, 80)},
            {rgb(170, 250, 140), rgb(70, 190, 60), rgb(30, 120, 30), rgb(20, 60, 20)},
            {rgb(140, 220, 255), rgb(40, 150, 230), rgb(20, 80, 150), rgb(10, 40, 90)},
        };
        // Colours repeat every three expressions while drawHead switches between horns and
        // antennae every two, so a full monster look recurs after six: expressions 1 and 7 are
        // both green with antennae. The expression must not be negative.
        return looks[expression % 3];
    }
    case Head::Robot:
        // The robot's ink is bright because its features are drawn on a dark screen.
        return {rgb(220, 228, 240), rgb(150, 160, 182), rgb(80, 90, 116), rgb(20, 170, 230)};
    default:
        return {rgb(255, 236, 110), rgb(255, 180, 20), rgb(200, 120, 0), rgb(90, 50, 20)};
    }
}

void fillHead(cairo_t* cr, const HeadLook& look) {
    // The gradient is fixed in design box coordinates, not fitted to the current path. The light
    // spot sits up and left of the face, and ears or other small parts take whatever shade falls
    // at their position.
    cairo_pattern_t* p = cairo_pattern_create_radial(38, 34, 4, 50, 52, 52);
    addStop(p, 0, lighter(look.top, 0.2));
    addStop(p, 0.6, look.top);
    addStop(p, 1, look.bottom);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    // Fills and then strokes the same path; the stroke leaves the path empty for the next part.
    cairo_fill_preserve(cr);
    setColour(cr, look.line);
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void drawHead(cairo_t* cr, Head head, const HeadLook& look, int expression) {
    // softShadow measures in device pixels, so the sizes are multiplied by the current scale. At
    // 200 x 200 pixels one unit is 2 pixels, which gives a blur of 8 and a drop of 4. This relies
    // on fitBox having run already.
    softShadow(
        cr, [](cairo_t* c) { circlePath(c, 50, 54, 40); }, pixelsPerUnit(cr) * 4, 0,
        pixelsPerUnit(cr) * 2, {0, 0, 0}, 0.35);
    // Ears, horns and antennae come before the head so that the head covers their lower ends. The
    // horn base at (66, 20), for example, is about 38 units from the head's centre, inside its
    // radius of 40.
    switch (head) {
    case Head::Cat:
        // s mirrors the part about x = 50: the inner corner falls at 36 for -1 and at 64 for 1.
        for (double s : {-1.0, 1.0}) {
            cairo_move_to(cr, 50 + s * 14, 22);
            cairo_line_to(cr, 50 + s * 36, 6);
            cairo_line_to(cr, 50 + s * 38, 36);
            cairo_close_path(cr);
            fillHead(cr, look);
        }
        break;
    case Head::Monster:
        for (double s : {-1.0, 1.0}) {
            if (expression % 2 == 0) {
                cairo_move_to(cr, 50 + s * 16, 20);
                cairo_curve_to(cr, 50 + s * 26, 14, 50 + s * 32, 6, 50 + s * 30, 2);
                cairo_curve_to(cr, 50 + s * 38, 8, 50 + s * 36, 20, 50 + s * 30, 28);
                cairo_close_path(cr);
                fillHead(cr, {rgb(255, 250, 230), rgb(230, 210, 170), rgb(150, 120, 80), {}});
            } else {
                cairo_set_line_width(cr, 3);
                setColour(cr, look.line);
                cairo_move_to(cr, 50 + s * 10, 18);
                cairo_line_to(cr, 50 + s * 18, 4);
                cairo_stroke(cr);
                // The ball is painted after the stalk and hides its upper end.
                circlePath(cr, 50 + s * 18, 5, 5);
                fillHead(cr, {rgb(255, 240, 120), rgb(255, 170, 20), rgb(190, 110, 0), {}});
            }
        }
        break;
    case Head::Robot:
        cairo_set_line_width(cr, 3);
        setColour(cr, look.line);
        cairo_move_to(cr, 50, 16);
        cairo_line_to(cr, 50, 6);
        cairo_stroke(cr);
        circlePath(cr, 50, 6, 5);
        fillHead(cr, {rgb(255, 120, 120), rgb(220, 30, 40), rgb(130, 10, 20), {}});
        for (double s : {-1.0, 1.0}) {
            // The boxes cover x from 1 to 11 and from 89 to 99. The robot's head spans 12 to 88,
            // and the outlines bridge the narrow gap.
            roundedRectPath(cr, 50 + s * 44 - 5, 44, 10, 20, 3);
            fillHead(cr, look);
        }
        break;
    default:
        break;
    }
    if (head == Head::Robot) {
        roundedRectPath(cr, 12, 16, 76, 76, 18);
    } else {
        circlePath(cr, 50, 54, 40);
    }
    fillHead(cr, look);
    if (head == Head::Robot) {
        // The screen goes on top of the finished head and must stay below the features, which
        // drawExpression adds later.
        roundedRectPath(cr, 20, 32, 60, 48, 10);
        setVerticalGradient(cr, 32, 80, rgb(40, 50, 70), rgb(20, 26, 40));
        cairo_fill(cr);
    }
    if (head == Head::Cat) {
        cairo_set_line_width(cr, 1.5);
        setColour(cr, look.line, 0.7);
        for (double s : {-1.0, 1.0}) {
            for (double k : {-1.0, 1.0}) {
                // Each side gets two whiskers that spread outwards: on the right they run from y =
                // 62 to 57 and from 66 to 67. One stroke after the loops paints all four.
                cairo_move_to(cr, 50 + s * 22, 64 + k * 2);
                cairo_line_to(cr, 50 + s * 40, 62 + k * 5);
            }
        }
        cairo_stroke(cr);
    }
}

// Strokes and clears whatever path is current. Colour, width, cap and join stay set on the
// context, so later strokes inherit them unless they set their own.
void inkLine(cairo_t* cr, Rgb ink, double width) {
    setColour(cr, ink);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void dotEye(cairo_t* cr, double x, double y, Rgb ink, double r = 5.5) {
    ellipsePath(cr, x, y, r * 0.8, r);
    setColour(cr, ink);
    cairo_fill(cr);
    // The highlight scales with the eye and sits up and to the left; for r = 5.5 it has a radius
    // of 1.65 and is 2.2 units above the centre.
    circlePath(cr, x - r * 0.25, y - r * 0.4, r * 0.3);
    setColour(cr, {1, 1, 1});
    cairo_fill(cr);
}

// An arc eye: happy (curving up) or closed (curving down).
void arcEye(cairo_t* cr, double x, double y, Rgb ink, bool happy) {
    cairo_move_to(cr, x - 7, y + (happy ? 2 : -2));
    // Both control points share one height, so the middle lies three quarters of the way from the
    // ends towards it: 4 units above y when happy, 3.25 below y when closed.
    cairo_curve_to(cr, x - 4, y + (happy ? -6 : 5), x + 4, y + (happy ? -6 : 5), x + 7,
                   y + (happy ? 2 : -2));
    inkLine(cr, ink, 3.5);
}

void tear(cairo_t* cr, double x, double y) {
    // (x, y) is the pointed tip, and the drop hangs 14 units below it.
    cairo_move_to(cr, x, y);
    cairo_curve_to(cr, x + 6, y + 8, x + 5, y + 14, x, y + 14);
    cairo_curve_to(cr, x - 5, y + 14, x - 6, y + 8, x, y);
    cairo_close_path(cr);
    setVerticalGradient(cr, y, y + 14, rgb(190, 236, 255), rgb(60, 160, 255));
    cairo_fill(cr);
}

// Adds an open curve and paints nothing. A positive depth bends it down into a smile and a
// negative one up into a frown. The middle moves by three quarters of the depth, so 12 gives 9
// units.
void mouthPath(cairo_t* cr, double x0, double x1, double y, double depth) {
    cairo_move_to(cr, x0, y);
    cairo_curve_to(cr, x0 + (x1 - x0) * 0.25, y + depth, x0 + (x1 - x0) * 0.75, y + depth, x1, y);
}

void openMouth(cairo_t* cr, double y, double width, double depth, bool teeth) {
    mouthPath(cr, 50 - width, 50 + width, y, depth);
    // Closing the curve makes its chord the straight lip. With a negative depth, as the angry face
    // uses, the straight edge is at the bottom and the opening arches above it.
    cairo_close_path(cr);
    setColour(cr, rgb(110, 30, 40));
    // The path has to survive the fill because it becomes the clip that keeps teeth and tongue
    // inside the mouth. The save and restore around the clip stop it from cutting off later
    // features.
    cairo_fill_preserve(cr);
    cairo_save(cr);
    cairo_clip(cr);
    if (teeth) {
        // The band starts a unit above the lip to leave no dark seam, so 4 of its 5 units lie
        // inside the mouth.
        cairo_rectangle(cr, 50 - width, y - 1, width * 2, 5);
        setColour(cr, {1, 1, 1});
        cairo_fill(cr);
    }
    ellipsePath(cr, 50, y + depth * 0.75, width * 0.5, depth * 0.3);
    setColour(cr, rgb(250, 100, 120));
    cairo_fill(cr);
    cairo_restore(cr);
}

void brows(cairo_t* cr, Rgb ink, double tilt) {
    for (double s : {-1.0, 1.0}) {
        // A positive tilt lowers the inner ends and raises the outer ones: 4 gives heights of 40
        // and 32, an angry look. A negative tilt does the reverse and looks sad.
        cairo_move_to(cr, 50 + s * 24, 36 - tilt);
        cairo_line_to(cr, 50 + s * 8, 36 + tilt);
    }
    inkLine(cr, ink, 3.5);
}

void cheeks(cairo_t* cr, Rgb colour, double alpha) {
    for (double s : {-1.0, 1.0}) {
        ellipsePath(cr, 50 + s * 25, 62, 7, 4.5);
        setColour(cr, colour, alpha);
        cairo_fill(cr);
    }
}

// The twelve expressions, the same on every head.
void drawExpression(cairo_t* cr, int e, Rgb ink, bool robot) {
    // Eye and mouth heights for the whole switch; the robot's eyes sit 2 units lower, within its
    // screen.
    const double ey = robot ? 48 : 46;
    const double my = 64;
    const Rgb mouthInk = ink;
    if (!robot) {
        // Cheeks go first so that tears and mouths paint over them. The smile and love faces blush
        // more strongly.
        cheeks(cr, rgb(255, 90, 110), e == 9 || e == 0 ? 0.45 : 0.25);
    }
    switch (e) {
    case 0: // smile
        dotEye(cr, 36, ey, ink);
        dotEye(cr, 64, ey, ink);
        mouthPath(cr, 34, 66, my, 12);
        inkLine(cr, mouthInk, 3.5);
        break;
    case 1: // big laugh
        arcEye(cr, 36, ey, ink, true);
        arcEye(cr, 64, ey, ink, true);
        openMouth(cr, my - 4, 18, 20, true);
        break;
    case 2: // tears of joy
        arcEye(cr, 36, ey, ink, true);
        arcEye(cr, 64, ey, ink, true);
        openMouth(cr, my - 4, 16, 18, true);
        tear(cr, 24, ey + 2);
        tear(cr, 76, ey + 2);
        break;
    case 3: // wink with tongue
        dotEye(cr, 36, ey, ink);
        arcEye(cr, 64, ey, ink, true);
        mouthPath(cr, 36, 64, my, 10);
        inkLine(cr, mouthInk, 3.5);
        // Painted after the mouth line so that the tongue overlaps it.
        ellipsePath(cr, 56, my + 8, 6, 7);
        setColour(cr, rgb(250, 100, 120));
        cairo_fill(cr);
        break;
    case 4: // cool shades
        for (double s : {-1.0, 1.0}) {
            // Both lenses collect in one path and share a gradient whose ends match their top and
            // bottom, ey - 7 and ey + 7.
            roundedRectPath(cr, 50 + s * 13 - 11, ey - 7, 22, 14, 6);
        }
        // On the robot's dark screen the shades glow in its ink colour.
        setVerticalGradient(cr, ey - 7, ey + 7, robot ? lighter(ink, 0.3) : rgb(60, 70, 90),
                            robot ? darker(ink, 0.3) : rgb(10, 10, 20));
        cairo_fill(cr);
        cairo_move_to(cr, 24, ey - 4);
        cairo_line_to(cr, 76, ey - 4);
        inkLine(cr, robot ? ink : rgb(10, 10, 20), 3);
        ellipsePath(cr, 33, ey - 3, 4, 1.8);
        setColour(cr, {1, 1, 1}, 0.7);
        cairo_fill(cr);
        mouthPath(cr, 40, 64, my + 2, 7);
        inkLine(cr, mouthInk, 3.5);
        break;
    case 5: // surprised
        for (double s : {-1.0, 1.0}) {
            circlePath(cr, 50 + s * 14, ey, 8);
            setColour(cr, {1, 1, 1});
            cairo_fill(cr);
            // A smaller pupil than the usual 5.5 leaves a wide white ring inside the radius of 8.
            dotEye(cr, 50 + s * 14, ey, ink, 4.5);
        }
        ellipsePath(cr, 50, my + 4, 7, 9);
        setColour(cr, rgb(110, 30, 40));
        cairo_fill(cr);
        break;
    case 6: // sad
        brows(cr, ink, -3);
        // The eyes move down slightly to make room for the brows.
        dotEye(cr, 36, ey + 2, ink);
        dotEye(cr, 64, ey + 2, ink);
        mouthPath(cr, 38, 62, my + 8, -9);
        inkLine(cr, mouthInk, 3.5);
        tear(cr, 66, ey + 8);
        break;
    case 7: // angry
        brows(cr, ink, 4);
        dotEye(cr, 36, ey + 3, ink, 4.5);
        dotEye(cr, 64, ey + 3, ink, 4.5);
        openMouth(cr, my + 4, 12, -8, false);
        // The red tint repeats the round head's circle and lies over the finished features. The
        // robot's head is a rounded square, so it gets none.
        if (!robot) {
            circlePath(cr, 50, 54, 40);
            setColour(cr, rgb(255, 40, 20), 0.18);
            cairo_fill(cr);
        }
        break;
    case 8: // thinking
        dotEye(cr, 36, ey, ink);
        dotEye(cr, 64, ey, ink);
        cairo_move_to(cr, 56, 34);
        cairo_curve_to(cr, 60, 30, 68, 30, 72, 34);
        inkLine(cr, ink, 3);
        cairo_move_to(cr, 40, my + 4);
        cairo_line_to(cr, 60, my + 1);
        inkLine(cr, mouthInk, 3.5);
        break;
    case 9: // love
        for (double s : {-1.0, 1.0}) {
            heartPath(cr, 50 + s * 14, ey, 18);
            setVerticalGradient(cr, ey - 9, ey + 9, rgb(255, 90, 110), rgb(220, 10, 40));
            cairo_fill(cr);
        }
        mouthPath(cr, 34, 66, my, 12);
        inkLine(cr, mouthInk, 3.5);
        break;
    case 10: // sleepy
        arcEye(cr, 36, ey, ink, false);
        arcEye(cr, 64, ey, ink, false);
        circlePath(cr, 50, my + 4, 4);
        setColour(cr, rgb(110, 30, 40));
        cairo_fill(cr);
        cairo_move_to(cr, 66, 20);
        cairo_line_to(cr, 76, 20);
        cairo_line_to(cr, 66, 30);
        cairo_line_to(cr, 76, 30);
        inkLine(cr, rgb(90, 120, 220), 2.5);
        break;
    // Expression 11, and also any number without a case above.
    default: // star-struck
        for (double s : {-1.0, 1.0}) {
            // The outer radius of 10 matches the gradient's ends at ey - 10 and ey + 10.
            starPath(cr, 50 + s * 14, ey, 10, 4.5, 5);
            setVerticalGradient(cr, ey - 10, ey + 10, rgb(255, 240, 120), rgb(255, 150, 0));
            cairo_fill_preserve(cr);
            setColour(cr, rgb(190, 100, 0));
            cairo_set_line_width(cr, 1.2);
            cairo_stroke(cr);
        }
        openMouth(cr, my - 2, 15, 16, true);
        break;
    }
}

void drawFaceEmoji(cairo_t* cr, double w, double h, Head head, int expression) {
    // Must come first: everything after it uses design units, and the shadow derives its pixel
    // sizes from this scale.
    fitBox(cr, w, h, 100, 100);
    const HeadLook look = lookOf(head, expression);
    drawHead(cr, head, look, expression);
    // Gloss on the upper half of the face.
    if (head != Head::Robot) {
        // The gloss is painted before the expression so that it does not whiten the features. Its
        // fade from 20 to 48 spans the ellipse exactly, 34 plus or minus 14.
        ellipsePath(cr, 50, 34, 26, 14);
        glossOver(cr, 20, 48, 0.35);
    }
    drawExpression(cr, expression, look.ink, head == Head::Robot);
    if (head == Head::Love) {
        heartPath(cr, 84, 18, 16);
        heartPath(cr, 14, 86, 11);
        setColour(cr, rgb(240, 30, 80));
        cairo_fill(cr);
    }
}

// index selects directly from the table without a check, so it must lie in 0 to kEmojiPerPack - 1.
// The table's order decides which picture belongs to each emoji key.
void drawSymbolEmoji(cairo_t* cr, double w, double h, int index) {
    static void (*const symbols[kEmojiPerPack])(cairo_t*) = {
        symbol::trophy, symbol::crown, symbol::fire,      symbol::thumbsUp,
        symbol::star,   symbol::heart, symbol::lightning, symbol::gift,
        symbol::dice,   symbol::medal, symbol::target,    symbol::rocket};
    fitBox(cr, w, h, 100, 100);
    softShadow(
        cr, [](cairo_t* c) { ellipsePath(c, 50, 92, 30, 5); }, pixelsPerUnit(cr) * 4, 0, 0,
        {0, 0, 0}, 0.3);
    // Shrinks the symbol's box to x 6 to 94 and y 4 to 92, so that its bottom edge meets the
    // centre of the ground shadow at y = 92. The shadow is drawn first, in the unshrunk box.
    cairo_translate(cr, 6, 4);
    cairo_scale(cr, 0.88, 0.88);
    symbols[index](cr);
}

} // namespace

void addEmojiSprites(SpriteCatalogue& catalogue) {
    // Indexed by pack. The entry for pack 4 is only a filler, because that pack takes the symbol
    // branch below.
    const Head heads[kEmojiPackCount] = {Head::Classic, Head::Love,    Head::Cat,
                                         Head::Monster, Head::Classic, Head::Robot};
    for (int pack = 0; pack < kEmojiPackCount; ++pack) {
        for (int i = 0; i < kEmojiPerPack; ++i) {
            if (pack == 4) {
                catalogue.add(emojiKey(pack, i), [i](cairo_t* cr, double w, double h) {
                    drawSymbolEmoji(cr, w, h, i);
                });
            } else {
                const Head head = heads[pack];
                // head and i are captured by value, so each drawing function keeps its own pair
                // after the loop has moved on.
                catalogue.add(emojiKey(pack, i), [head, i](cairo_t* cr, double w, double h) {
                    drawFaceEmoji(cr, w, h, head, i);
                });
            }
        }
    }
}

} // namespace art
