// Avatars: sixteen friendly animal faces on coloured round badges, in a 100 x 100 design box.
// Each animal is a few shared parts (head, ears, eyes, snout) in its own shapes and colours.

#include "art/catalogue.h"
#include "art/draw.h"
#include "art/sprite_keys.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace art {

namespace {

constexpr double kPi = std::numbers::pi;

// Fills the current path with a soft top-left lit gradient of the colour and outlines it.
void paint(cairo_t* cr, Rgb c, double cx = 50, double cy = 50, double r = 40) {
    // The light sits up and left of the centre: with the defaults the gradient starts at (38, 34)
    // with radius 4 and ends at radius 40 around (50, 50). Beyond r the darker end colour
    // continues.
    cairo_pattern_t* p =
        cairo_pattern_create_radial(cx - r * 0.3, cy - r * 0.4, r * 0.1, cx, cy, r);
    addStop(p, 0, lighter(c, 0.25));
    addStop(p, 1, darker(c, 0.08));
    cairo_set_source(cr, p);
    // The context keeps its own reference to the pattern, so this one can be dropped right after
    // it is set.
    cairo_pattern_destroy(p);
    // The path has to survive the fill because the outline strokes it too. The stroke then clears
    // it, so the next part starts with an empty path.
    cairo_fill_preserve(cr);
    setColour(cr, darker(c, 0.55));
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// Fills without an outline and uses up the path; meant for details lying on a painted part.
void flat(cairo_t* cr, Rgb c) {
    setColour(cr, c);
    cairo_fill(cr);
}

// The default head spans x 20 to 80 and y 29 to 83. The gradient radius is 8 more than rx, so the
// sides do not reach the darkest tone.
void head(cairo_t* cr, Rgb c, double rx = 30, double ry = 27, double cy = 56) {
    ellipsePath(cr, 50, cy, rx, ry);
    paint(cr, c, 50, cy, rx + 8);
}

// Here and in the other paired parts, s mirrors the shape about x = 50; by default the ears are
// centred at x 26 and 74. Call it before head, which then covers the inner edge of the ears.
void roundEars(cairo_t* cr, Rgb c, Rgb inner, double r = 11, double dx = 24, double y = 32) {
    for (double s : {-1.0, 1.0}) {
        circlePath(cr, 50 + s * dx, y, r);
        paint(cr, c, 50 + s * dx, y, r + 4);
        circlePath(cr, 50 + s * dx, y + 1, r * 0.55);
        flat(cr, inner);
    }
}

// A positive spread moves both ears outwards without changing their shape. With 0 the right ear
// has its corners at (60, 36), (77, 14) and (81, 44), and its base is hidden once head is drawn
// over it.
void pointyEars(cairo_t* cr, Rgb c, Rgb inner, double spread = 0) {
    for (double s : {-1.0, 1.0}) {
        cairo_move_to(cr, 50 + s * (10 + spread), 36);
        cairo_line_to(cr, 50 + s * (27 + spread), 14);
        cairo_line_to(cr, 50 + s * (31 + spread), 44);
        cairo_close_path(cr);
        paint(cr, c);
        cairo_move_to(cr, 50 + s * (16 + spread), 36);
        cairo_line_to(cr, 50 + s * (26 + spread), 21);
        cairo_line_to(cr, 50 + s * (28 + spread), 40);
        cairo_close_path(cr);
        flat(cr, inner);
    }
}

// Shiny round eyes.
void eyes(cairo_t* cr, double dx = 11, double y = 53, double r = 4.2) {
    for (double s : {-1.0, 1.0}) {
        circlePath(cr, 50 + s * dx, y, r);
        flat(cr, rgb(30, 24, 30));
        // The highlight offset is not multiplied by s, so it falls on the upper left of both eyes,
        // matching the light in paint. For r = 4.2 it lies about 1.3 left and 1.5 up.
        circlePath(cr, 50 + s * dx - r * 0.3, y - r * 0.35, r * 0.38);
        flat(cr, {1, 1, 1});
    }
}

// Big eyes with white around the pupil (owl, frog).
void bigEyes(cairo_t* cr, double dx, double y, double r, Rgb ring) {
    for (double s : {-1.0, 1.0}) {
        circlePath(cr, 50 + s * dx, y, r);
        paint(cr, ring, 50 + s * dx, y, r + 3);
        circlePath(cr, 50 + s * dx, y, r * 0.72);
        flat(cr, {1, 1, 1});
    }
    // The pupils go on last, over the white. For r = 10 the ring has radius 10, the white 7.2 and
    // the pupil 4.2, set half a unit low.
    eyes(cr, dx, y + 0.5, r * 0.42);
}

void blush(cairo_t* cr, double dx = 19, double y = 63) {
    for (double s : {-1.0, 1.0}) {
        ellipsePath(cr, 50 + s * dx, y, 5, 3);
        // Partly transparent so that the fur shows through, which means the face must already be
        // drawn.
        setColour(cr, rgb(255, 120, 140), 0.45);
        cairo_fill(cr);
    }
}

void muzzle(cairo_t* cr, Rgb c, double y = 66, double rx = 13, double ry = 9) {
    ellipsePath(cr, 50, y, rx, ry);
    // The gradient runs over exactly the height of the ellipse, lighter at the top. There is no
    // outline, so the muzzle blends into the face.
    setVerticalGradient(cr, y - ry, y + ry, lighter(c, 0.2), c);
    cairo_fill(cr);
}

// The shape reaches from about y - 3.5 down to a tip at y + 3; with y = 62 that is 58.5 to 65.
void nose(cairo_t* cr, double y = 62, double w = 5, Rgb c = rgb(50, 34, 34)) {
    cairo_move_to(cr, 50 - w, y - 2);
    cairo_curve_to(cr, 50 - w, y - 4, 50 + w, y - 4, 50 + w, y - 2);
    cairo_curve_to(cr, 50 + w * 0.6, y + 2, 50 + 1, y + 3, 50, y + 3);
    cairo_curve_to(cr, 50 - 1, y + 3, 50 - w * 0.6, y + 2, 50 - w, y - 2);
    cairo_close_path(cr);
    flat(cr, c);
}

// The little "w" smile under a nose.
void smile(cairo_t* cr, double y = 66, double w = 6) {
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, rgb(50, 34, 34));
    // The short stem starts at y - 1. With the defaults that is 65, just where a nose at 62 ends,
    // so the two join. Both halves of the mouth meet at its lower end, and everything is drawn by
    // one stroke.
    cairo_move_to(cr, 50, y - 1);
    cairo_line_to(cr, 50, y + 1);
    cairo_move_to(cr, 50 - w, y + 1);
    cairo_curve_to(cr, 50 - w * 0.6, y + 5, 50 - 1, y + 4, 50, y + 1);
    cairo_curve_to(cr, 50 + 1, y + 4, 50 + w * 0.6, y + 5, 50 + w, y + 1);
    cairo_stroke(cr);
}

// Sets no line cap, so it takes the one left in the context: in cat and tiger that is the round
// cap set by smile.
void whiskers(cairo_t* cr, double y = 64) {
    cairo_set_line_width(cr, 1.2);
    setColour(cr, rgb(60, 40, 40), 0.7);
    for (double s : {-1.0, 1.0}) {
        // Two whiskers a side: k = -3 rises from y - 1.5 to y - 4.8, and k = 1 falls from y + 0.5
        // to y + 1.6.
        for (double k : {-3.0, 1.0}) {
            cairo_move_to(cr, 50 + s * 10, y + k * 0.5);
            cairo_line_to(cr, 50 + s * 26, y + k * 1.6);
        }
    }
    cairo_stroke(cr);
}

// A rounded top edge with the tip 1.2 * w below y: y = 62 and w = 6 put the tip at 69.2.
void beak(cairo_t* cr, double y, double w, Rgb c) {
    cairo_move_to(cr, 50 - w, y);
    cairo_curve_to(cr, 50 - w, y - 3, 50 + w, y - 3, 50 + w, y);
    cairo_line_to(cr, 50, y + w * 1.2);
    cairo_close_path(cr);
    paint(cr, c, 50, y, w * 2);
}

// Draw it after head, which would cover it, and before the muzzle and eyes, which should lie on
// top.
void stripes(cairo_t* cr, Rgb c) {
    cairo_save(cr);
    // The clip is the default head ellipse, so a head of a very different size would not match the
    // stripes. It cuts off the wedge bases at 31 units from the middle; the save and restore keep
    // it from affecting later parts.
    ellipsePath(cr, 50, 56, 30, 27);
    cairo_clip(cr);
    setColour(cr, c);
    for (double s : {-1.0, 1.0}) {
        for (int k = 0; k < 3; ++k) {
            // Rows start at y 46, 54 and 62, each 4 high and narrowing to a point 22 units from
            // the middle.
            const double y = 46 + k * 8;
            cairo_move_to(cr, 50 + s * 31, y);
            cairo_line_to(cr, 50 + s * 22, y + 2);
            cairo_line_to(cr, 50 + s * 31, y + 4);
            cairo_close_path(cr);
        }
    }
    cairo_move_to(cr, 44, 29);
    cairo_line_to(cr, 50, 40);
    cairo_line_to(cr, 56, 29);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Parts are painted back to front, here and in the other animals, so the order of the calls
// decides what covers what.
void cat(cairo_t* cr) {
    const Rgb fur = rgb(250, 160, 70);
    pointyEars(cr, fur, rgb(255, 200, 190));
    head(cr, fur);
    stripes(cr, rgb(214, 110, 30));
    muzzle(cr, rgb(255, 236, 214), 66, 11, 7);
    eyes(cr);
    nose(cr, 62, 3.5, rgb(240, 110, 130));
    smile(cr);
    whiskers(cr);
    blush(cr);
}

// Unlike the upright ears of the other animals, these come after the head because they hang over
// its sides.
void dog(cairo_t* cr) {
    const Rgb fur = rgb(200, 140, 90);
    head(cr, fur);
    for (double s : {-1.0, 1.0}) {
        // Floppy ears hang at the sides.
        cairo_move_to(cr, 50 + s * 20, 32);
        cairo_curve_to(cr, 50 + s * 40, 30, 50 + s * 40, 62, 50 + s * 32, 66);
        cairo_curve_to(cr, 50 + s * 26, 62, 50 + s * 24, 48, 50 + s * 18, 36);
        cairo_close_path(cr);
        paint(cr, rgb(120, 76, 46));
    }
    // A light patch behind the left eye, which eyes centres at (39, 53); it has to come first to
    // stay behind.
    ellipsePath(cr, 38, 50, 8, 7);
    flat(cr, rgb(245, 230, 210));
    muzzle(cr, rgb(245, 230, 210), 66, 14, 10);
    eyes(cr);
    nose(cr, 61, 6);
    smile(cr, 67);
    // Tongue.
    ellipsePath(cr, 50, 74, 4, 4.5);
    flat(cr, rgb(240, 100, 120));
}

void bear(cairo_t* cr) {
    const Rgb fur = rgb(150, 96, 60);
    roundEars(cr, fur, rgb(220, 170, 130));
    head(cr, fur);
    muzzle(cr, rgb(230, 196, 160), 65, 13, 10);
    eyes(cr);
    nose(cr, 61, 5);
    smile(cr, 66);
    blush(cr);
}

void panda(cairo_t* cr) {
    roundEars(cr, rgb(40, 40, 48), rgb(40, 40, 48));
    head(cr, rgb(250, 250, 250));
    for (double s : {-1.0, 1.0}) {
        // Each patch is drawn around its own origin so that it turns in place. The turn is about
        // 29 degrees, mirrored by s, and the upper ends lean outwards.
        cairo_save(cr);
        cairo_translate(cr, 50 + s * 12, 53);
        cairo_rotate(cr, s * 0.5);
        ellipsePath(cr, 0, 0, 7.5, 9.5);
        flat(cr, rgb(40, 40, 48));
        cairo_restore(cr);
    }
    eyes(cr, 12, 52, 3.2);
    // The pupils are nearly as dark as the patches, so a thin white ring sets them apart.
    for (double s : {-1.0, 1.0}) {
        circlePath(cr, 50 + s * 12, 52, 3.3);
        setColour(cr, {1, 1, 1});
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
    }
    nose(cr, 63, 4.5);
    smile(cr, 67);
    blush(cr, 21, 65);
}

void fox(cairo_t* cr) {
    const Rgb fur = rgb(240, 110, 40);
    pointyEars(cr, fur, rgb(60, 40, 40), 2);
    head(cr, fur, 31, 26);
    // White cheeks meeting under the nose.
    cairo_move_to(cr, 20, 58);
    cairo_curve_to(cr, 30, 52, 44, 56, 50, 66);
    cairo_curve_to(cr, 56, 56, 70, 52, 80, 58);
    cairo_curve_to(cr, 74, 78, 60, 83, 50, 83);
    cairo_curve_to(cr, 40, 83, 26, 78, 20, 58);
    cairo_close_path(cr);
    flat(cr, rgb(255, 246, 236));
    eyes(cr, 12, 52);
    // Sits at (50, 66), the point where the upper edges of the two cheeks meet.
    nose(cr, 66, 4);
    blush(cr, 21, 64);
}

void rabbit(cairo_t* cr) {
    const Rgb fur = rgb(236, 236, 244);
    for (double s : {-1.0, 1.0}) {
        ellipsePath(cr, 50 + s * 11, 22, 7, 18);
        paint(cr, fur, 50 + s * 11, 22, 20);
        ellipsePath(cr, 50 + s * 11, 23, 3.5, 13);
        flat(cr, rgb(255, 182, 196));
    }
    // The head is lowered to make room for the long ears. Its top is at 35 and the ears reach down
    // to 40, so their lower ends are tucked behind it.
    head(cr, fur, 28, 25, 60);
    eyes(cr, 11, 57);
    nose(cr, 65, 3.5, rgb(240, 110, 140));
    smile(cr, 68, 5);
    // Buck teeth.
    roundedRectPath(cr, 47, 70, 6, 6, 1.5);
    paint(cr, {1, 1, 1});
    blush(cr, 19, 67);
}

void frog(cairo_t* cr) {
    const Rgb skin = rgb(110, 200, 80);
    for (double s : {-1.0, 1.0}) {
        circlePath(cr, 50 + s * 15, 38, 11);
        paint(cr, skin, 50 + s * 15, 38, 14);
    }
    ellipsePath(cr, 50, 60, 33, 23);
    paint(cr, skin, 50, 60, 40);
    // The whites come after the head, whose upper edge would otherwise cut into them; the skin
    // bumps around them come before it. That split is why bigEyes is not used here.
    for (double s : {-1.0, 1.0}) {
        circlePath(cr, 50 + s * 15, 38, 7.5);
        flat(cr, {1, 1, 1});
    }
    eyes(cr, 15, 39, 4);
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    setColour(cr, rgb(40, 90, 30));
    cairo_move_to(cr, 30, 63);
    cairo_curve_to(cr, 40, 74, 60, 74, 70, 63);
    cairo_stroke(cr);
    blush(cr, 24, 66);
}

void owl(cairo_t* cr) {
    const Rgb feathers = rgb(150, 110, 80);
    for (double s : {-1.0, 1.0}) {
        cairo_move_to(cr, 50 + s * 14, 34);
        cairo_line_to(cr, 50 + s * 28, 18);
        cairo_line_to(cr, 50 + s * 30, 40);
        cairo_close_path(cr);
        paint(cr, darker(feathers, 0.15));
    }
    head(cr, feathers, 30, 28, 57);
    ellipsePath(cr, 50, 72, 17, 11);
    flat(cr, rgb(232, 210, 180));
    // Drawn over the belly and before the beak. The two rings end at x 48 and 52, and the beak
    // sits just below the gap between them.
    bigEyes(cr, 12, 52, 10, rgb(250, 200, 80));
    beak(cr, 60, 4.5, rgb(250, 170, 40));
}

void pig(cairo_t* cr) {
    const Rgb skin = rgb(255, 176, 190);
    for (double s : {-1.0, 1.0}) {
        cairo_move_to(cr, 50 + s * 12, 34);
        cairo_line_to(cr, 50 + s * 28, 24);
        cairo_line_to(cr, 50 + s * 28, 42);
        cairo_close_path(cr);
        paint(cr, darker(skin, 0.05));
    }
    head(cr, skin);
    eyes(cr, 12, 50);
    ellipsePath(cr, 50, 64, 11, 8);
    paint(cr, rgb(255, 140, 160), 50, 64, 12);
    for (double s : {-1.0, 1.0}) {
        ellipsePath(cr, 50 + s * 4, 64, 2, 3);
        flat(cr, rgb(170, 70, 90));
    }
    blush(cr, 21, 62);
}

void lion(cairo_t* cr) {
    // Mane: a ring of rounded tufts behind the head.
    for (int i = 0; i < 14; ++i) {
        const double a = i * 2 * kPi / 14;
        // Neighbouring centres are at most about 15 apart with a radius of 10, so the tufts
        // overlap into a closed ring. The hole left in the middle is smaller than the 27 by 25
        // head that covers it.
        circlePath(cr, 50 + 33 * std::cos(a), 56 + 31 * std::sin(a), 10);
    }
    paint(cr, rgb(200, 110, 30), 50, 56, 45);
    const Rgb fur = rgb(255, 200, 80);
    roundEars(cr, fur, rgb(230, 150, 60), 7, 20, 36);
    head(cr, fur, 27, 25);
    muzzle(cr, rgb(255, 236, 190), 66, 12, 8);
    eyes(cr, 10, 53);
    nose(cr, 62, 5);
    smile(cr);
    blush(cr);
}

void monkey(cairo_t* cr) {
    const Rgb fur = rgb(140, 90, 60);
    // The ears sit at eye height, centred at x 19 and 81, so they stick out beyond the head, which
    // spans 22 to 78.
    roundEars(cr, fur, rgb(240, 200, 160), 11, 31, 55);
    head(cr, fur, 28, 27);
    // Heart-shaped face patch.
    cairo_move_to(cr, 50, 45);
    cairo_curve_to(cr, 56, 36, 72, 40, 70, 54);
    cairo_curve_to(cr, 74, 70, 62, 80, 50, 80);
    cairo_curve_to(cr, 38, 80, 26, 70, 30, 54);
    cairo_curve_to(cr, 28, 40, 44, 36, 50, 45);
    cairo_close_path(cr);
    flat(cr, rgb(245, 210, 170));
    eyes(cr, 9, 54);
    for (double s : {-1.0, 1.0}) {
        // Both nostrils are collected in one path and filled together after the loop.
        circlePath(cr, 50 + s * 2.5, 63, 1.4);
    }
    flat(cr, rgb(90, 50, 30));
    smile(cr, 68, 8);
}

void penguin(cairo_t* cr) {
    head(cr, rgb(50, 56, 72), 31, 29, 55);
    // White face like a heart.
    cairo_move_to(cr, 50, 44);
    cairo_curve_to(cr, 58, 32, 76, 40, 72, 58);
    cairo_curve_to(cr, 70, 74, 58, 80, 50, 80);
    cairo_curve_to(cr, 42, 80, 30, 74, 28, 58);
    cairo_curve_to(cr, 24, 40, 42, 32, 50, 44);
    cairo_close_path(cr);
    flat(cr, rgb(250, 250, 252));
    eyes(cr, 10, 55);
    beak(cr, 62, 6, rgb(255, 170, 40));
    blush(cr, 18, 66);
}

void koala(cairo_t* cr) {
    const Rgb fur = rgb(160, 166, 180);
    roundEars(cr, fur, rgb(236, 226, 236), 15, 27, 38);
    head(cr, fur, 28, 25, 58);
    eyes(cr, 11, 54, 3.8);
    // The tall nose stands in for a muzzle and mouth, and paint gives it the same shading and
    // outline as the larger parts.
    ellipsePath(cr, 50, 63, 6.5, 9);
    paint(cr, rgb(60, 60, 76), 50, 63, 10);
    blush(cr, 20, 66);
}

void tiger(cairo_t* cr) {
    const Rgb fur = rgb(255, 150, 40);
    roundEars(cr, fur, rgb(255, 236, 210), 9, 24, 34);
    head(cr, fur, 31, 27);
    stripes(cr, rgb(50, 36, 36));
    muzzle(cr, rgb(255, 246, 236), 66, 14, 9);
    eyes(cr, 12, 53);
    nose(cr, 62, 5, rgb(240, 120, 130));
    smile(cr);
    whiskers(cr, 66);
}

void mouse(cairo_t* cr) {
    const Rgb fur = rgb(176, 176, 190);
    // The ears are wider than half the head, with radius 16 against a head half-width of 27, so
    // the head is set low at 60.
    roundEars(cr, fur, rgb(255, 190, 200), 16, 25, 34);
    head(cr, fur, 27, 24, 60);
    eyes(cr, 10, 57);
    circlePath(cr, 50, 66, 3.5);
    paint(cr, rgb(250, 120, 150), 50, 66, 4);
    whiskers(cr, 68);
    blush(cr, 18, 68);
}

void chick(cairo_t* cr) {
    const Rgb down = rgb(255, 220, 60);
    // A tuft on top.
    for (double s : {-1.0, 0.0, 1.0}) {
        ellipsePath(cr, 50 + s * 5, 26, 3, 8);
        paint(cr, down, 50 + s * 5, 26, 8);
    }
    head(cr, down, 31, 29, 56);
    eyes(cr, 12, 52, 4.5);
    beak(cr, 60, 6, rgb(255, 130, 40));
    blush(cr, 20, 63);
}

/// The face and badge colour of one avatar.
struct Avatar {
    // Receives only the context, with the 100 by 100 box already set up, so a face cannot depend
    // on the picture's size.
    void (*draw)(cairo_t*) = nullptr;
    Rgb badge;
};

// The position in the table is the avatar's index, so reordering rows changes which face a key
// shows. With fewer rows than kAvatarCount the rest would have a null draw, which drawAvatar calls
// without a check.
const Avatar kAvatars[kAvatarCount] = {
    {cat, rgb(120, 200, 255)},   {dog, rgb(140, 220, 140)},    {bear, rgb(255, 200, 90)},
    {panda, rgb(160, 220, 120)}, {fox, rgb(100, 170, 255)},    {rabbit, rgb(255, 150, 190)},
    {frog, rgb(255, 210, 100)},  {owl, rgb(130, 110, 220)},    {pig, rgb(120, 210, 230)},
    {lion, rgb(240, 110, 90)},   {monkey, rgb(120, 230, 190)}, {penguin, rgb(110, 190, 255)},
    {koala, rgb(190, 150, 250)}, {tiger, rgb(90, 200, 130)},   {mouse, rgb(255, 170, 120)},
    {chick, rgb(240, 120, 200)},
};

// The index must lie in 0 to kAvatarCount - 1; it is not checked. fitBox has to come first, since
// the coordinates after it are in design units.
void drawAvatar(cairo_t* cr, double w, double h, int index) {
    fitBox(cr, w, h, 100, 100);
    const Avatar& avatar = kAvatars[index];
    circlePath(cr, 50, 50, 49);
    cairo_pattern_t* p = cairo_pattern_create_radial(40, 30, 5, 50, 50, 60);
    addStop(p, 0, lighter(avatar.badge, 0.45));
    addStop(p, 1, darker(avatar.badge, 0.15));
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    // Light rays behind the face.
    cairo_save(cr);
    // The rays reach a radius of 80, well past the badge, so they are cut to its circle. The clip
    // stays on for the shadow and the face too, until the restore at the end.
    circlePath(cr, 50, 50, 49);
    cairo_clip(cr);
    // Steps of two leave gaps as wide as the rays: i = 0 covers 0 to 30 degrees, i = 2 covers 60
    // to 90, giving six rays. They are filled as one path, so the faint white is even where they
    // meet.
    for (int i = 0; i < 12; i += 2) {
        cairo_move_to(cr, 50, 55);
        cairo_arc(cr, 50, 55, 80, i * kPi / 6, (i + 1) * kPi / 6);
        cairo_close_path(cr);
    }
    setColour(cr, {1, 1, 1}, 0.12);
    cairo_fill(cr);
    // Both lengths are multiplied by pixelsPerUnit so that the shadow keeps its proportions at
    // different picture sizes. Its ellipse reaches down to 88, five units below the default head,
    // so it shows under the chin.
    softShadow(
        cr, [](cairo_t* c) { ellipsePath(c, 50, 64, 30, 24); }, pixelsPerUnit(cr) * 6, 0,
        pixelsPerUnit(cr) * 2, darker(avatar.badge, 0.6), 0.5);
    avatar.draw(cr);
    cairo_restore(cr);
}

} // namespace

void addAvatarSprites(SpriteCatalogue& catalogue) {
    for (int i = 0; i < kAvatarCount; ++i) {
        // The index is captured by value, so each entry keeps its own avatar after the loop has
        // moved on.
        catalogue.add(avatarKey(i),
                      [i](cairo_t* cr, double w, double h) { drawAvatar(cr, w, h, i); });
    }
}

} // namespace art
