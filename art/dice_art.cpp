// Dice: flat faces with pips for every face set, and a small orthographic 3D cube for the idle
// picture and the tumbling frames. Each cube face is an affine image of a flat face, so the same
// face drawing serves both. Drawn in a 100 x 100 design box.

#include "art/catalogue.h"
#include "art/draw.h"
#include "art/sprite_keys.h"

#include <array>
#include <cmath>
#include <numbers>

namespace art {

namespace {

/// Colours of one dice skin.
struct DiceStyle {
    Rgb faceTop, faceBottom; // face gradient
    Rgb rim;                 // edge between faces
    Rgb pip;
    Rgb onePip; // the single pip of face 1
};

const DiceStyle& style(int set) {
    static const DiceStyle styles[kDiceFaceSetCount] = {
        {rgb(255, 255, 255), rgb(226, 230, 238), rgb(160, 166, 182), rgb(34, 38, 56),
         rgb(220, 30, 40)},
        {rgb(255, 90, 90), rgb(200, 20, 30), rgb(120, 10, 16), rgb(255, 255, 255),
         rgb(255, 255, 255)},
        {rgb(80, 150, 255), rgb(20, 70, 200), rgb(10, 36, 120), rgb(255, 214, 70),
         rgb(255, 214, 70)},
        {rgb(70, 74, 86), rgb(24, 26, 32), rgb(6, 6, 10), rgb(90, 255, 120), rgb(90, 255, 120)},
        {rgb(255, 230, 130), rgb(220, 160, 30), rgb(150, 96, 10), rgb(110, 60, 10),
         rgb(110, 60, 10)},
        {rgb(220, 120, 255), rgb(130, 40, 200), rgb(70, 16, 120), rgb(255, 255, 255),
         rgb(255, 220, 255)},
    };
    return styles[(set - 1 + kDiceFaceSetCount) % kDiceFaceSetCount];
}

// Pip centres of each face value in face units (-0.5 .. 0.5).
void forEachPip(int value, auto&& fn) {
    constexpr double d = 0.25;
    switch (value) {
    case 1:
        fn(0.0, 0.0);
        break;
    case 2:
        fn(-d, -d);
        fn(d, d);
        break;
    case 3:
        fn(-d, -d);
        fn(0.0, 0.0);
        fn(d, d);
        break;
    case 4:
        fn(-d, -d);
        fn(d, -d);
        fn(-d, d);
        fn(d, d);
        break;
    case 5:
        fn(-d, -d);
        fn(d, -d);
        fn(0.0, 0.0);
        fn(-d, d);
        fn(d, d);
        break;
    default:
        for (double y : {-d, 0.0, d}) {
            fn(-d, y);
            fn(d, y);
        }
        break;
    }
}

// One face in face units: the square -0.5 .. 0.5, rounded, with sunken pips.
void drawFlatFace(cairo_t* cr, const DiceStyle& s, int value) {
    roundedRectPath(cr, -0.5, -0.5, 1, 1, 0.2);
    setVerticalGradient(cr, -0.5, 0.5, mix(s.faceTop, s.rim, 0.3), s.rim);
    cairo_fill(cr);
    roundedRectPath(cr, -0.46, -0.46, 0.92, 0.9, 0.17);
    cairo_pattern_t* p = cairo_pattern_create_radial(-0.2, -0.25, 0.05, 0, 0, 0.75);
    addStop(p, 0, lighter(s.faceTop, 0.2));
    addStop(p, 1, s.faceBottom);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
    cairo_fill(cr);
    const double r = value == 1 ? 0.12 : 0.085;
    forEachPip(value, [&](double x, double y) {
        const Rgb pip = value == 1 ? s.onePip : s.pip;
        circlePath(cr, x, y, r);
        setVerticalGradient(cr, y - r, y + r, darker(pip, 0.35), lighter(pip, 0.15));
        cairo_fill(cr);
        circlePath(cr, x, y + r * 0.12, r * 0.8);
        setColour(cr, pip);
        cairo_fill(cr);
    });
    // Top sheen.
    roundedRectPath(cr, -0.42, -0.44, 0.84, 0.4, 0.15);
    glossOver(cr, -0.44, -0.04, 0.3);
}

void drawFace(cairo_t* cr, double w, double h, int set, int value) {
    fitBox(cr, w, h, 100, 100);
    const DiceStyle& s = style(set);
    softShadow(
        cr, [](cairo_t* c) { roundedRectPath(c, 8, 12, 84, 84, 18); }, pixelsPerUnit(cr) * 5, 0,
        pixelsPerUnit(cr) * 2, {0, 0, 0}, 0.4);
    // The cube's lower edge gives the face some depth.
    roundedRectPath(cr, 6, 8, 88, 88, 19);
    setColour(cr, darker(s.rim, 0.2));
    cairo_fill(cr);
    cairo_save(cr);
    cairo_translate(cr, 50, 48);
    cairo_scale(cr, 88, 88);
    drawFlatFace(cr, s, value);
    cairo_restore(cr);
}

/// A 3D vector.
struct Vec3 {
    double x, y, z;
};

Vec3 rotate(Vec3 v, double ax, double ay, double az) {
    // x, then y, then z axis.
    Vec3 a{v.x, v.y * std::cos(ax) - v.z * std::sin(ax), v.y * std::sin(ax) + v.z * std::cos(ax)};
    Vec3 b{a.x * std::cos(ay) + a.z * std::sin(ay), a.y, -a.x * std::sin(ay) + a.z * std::cos(ay)};
    return {b.x * std::cos(az) - b.y * std::sin(az), b.x * std::sin(az) + b.y * std::cos(az), b.z};
}

/// One face of the cube: outward normal, in-face axes and pip value.
struct CubeFace {
    Vec3 n, u, v;
    int value;
};

constexpr std::array<CubeFace, 6> kCube = {{
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, 6},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 3},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 4},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 2},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 5},
}};

// Draws the cube turned by the angles, centred at (cx, cy) with edge length size.
void drawCube(cairo_t* cr, const DiceStyle& s, double cx, double cy, double size, double ax,
              double ay, double az, double alpha) {
    const Vec3 light{-0.35, -0.65, 0.68};
    cairo_push_group(cr);
    for (int pass = 0; pass < 2; ++pass) {
        for (const CubeFace& f : kCube) {
            const Vec3 n = rotate(f.n, ax, ay, az);
            if (n.z <= 1e-3) {
                continue;
            }
            const Vec3 u = rotate(f.u, ax, ay, az);
            const Vec3 v = rotate(f.v, ax, ay, az);
            cairo_save(cr);
            cairo_matrix_t m;
            cairo_matrix_init(&m, u.x * size, u.y * size, v.x * size, v.y * size,
                              cx + n.x * size / 2, cy + n.y * size / 2);
            cairo_transform(cr, &m);
            if (pass == 0) {
                // The rounded edge between faces fills the gaps at the corners.
                roundedRectPath(cr, -0.53, -0.53, 1.06, 1.06, 0.24);
                setColour(cr, s.rim);
                cairo_fill(cr);
            } else {
                drawFlatFace(cr, s, f.value);
                const double lit = std::max(0.0, n.x * light.x + n.y * light.y + n.z * light.z);
                roundedRectPath(cr, -0.5, -0.5, 1, 1, 0.2);
                setColour(cr, {0, 0, 0}, (1 - lit) * 0.4);
                cairo_fill(cr);
            }
            cairo_restore(cr);
        }
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
}

constexpr double kDeg = std::numbers::pi / 180;

void drawIdle(cairo_t* cr, double w, double h, int skin) {
    fitBox(cr, w, h, 100, 100);
    softShadow(
        cr, [](cairo_t* c) { ellipsePath(c, 50, 84, 34, 9); }, pixelsPerUnit(cr) * 5, 0, 0,
        {0, 0, 0}, 0.45);
    drawCube(cr, style(diceFaceSetOfSkin(skin)), 50, 48, 50, -28 * kDeg, -38 * kDeg, 0, 1);
}

void drawRollFrame(cairo_t* cr, double w, double h, int skin, int frame) {
    fitBox(cr, w, h, 100, 100);
    const DiceStyle& s = style(diceFaceSetOfSkin(skin));
    const double t = static_cast<double>(frame) / kDiceRollFrames;
    const double hop = std::sin(t * std::numbers::pi * 2) * 6; // two small bounces per cycle
    const double lift = std::abs(hop);
    const double shadowScale = 1 - lift / 20;
    softShadow(
        cr,
        [shadowScale](cairo_t* c) { ellipsePath(c, 50, 86, 34 * shadowScale, 8 * shadowScale); },
        pixelsPerUnit(cr) * 5, 0, 0, {0, 0, 0}, 0.4 * shadowScale);
    auto angles = [](double tt, double& ax, double& ay, double& az) {
        ax = -28 * kDeg + tt * 2 * std::numbers::pi;
        ay = -38 * kDeg + tt * std::numbers::pi;
        az = std::sin(tt * std::numbers::pi * 2) * 20 * kDeg;
    };
    double ax = 0;
    double ay = 0;
    double az = 0;
    // A faint trail of the previous pose reads as motion.
    angles(t - 0.06, ax, ay, az);
    drawCube(cr, s, 47, 48 - lift, 46, ax, ay, az, 0.3);
    angles(t, ax, ay, az);
    drawCube(cr, s, 50, 48 - lift, 46, ax, ay, az, 1);
}

} // namespace

void addDiceSprites(SpriteCatalogue& catalogue) {
    for (int set = 1; set <= kDiceFaceSetCount; ++set) {
        for (int face = 1; face <= 6; ++face) {
            catalogue.add(diceFaceKey(set, face), [set, face](cairo_t* cr, double w, double h) {
                drawFace(cr, w, h, set, face);
            });
        }
    }
    for (int skin = 0; skin < kDiceSkinCount; ++skin) {
        catalogue.add(diceIdleKey(skin),
                      [skin](cairo_t* cr, double w, double h) { drawIdle(cr, w, h, skin); });
        for (int frame = 0; frame < kDiceRollFrames; ++frame) {
            catalogue.add(diceRollFrameKey(skin, frame),
                          [skin, frame](cairo_t* cr, double w, double h) {
                              drawRollFrame(cr, w, h, skin, frame);
                          });
        }
    }
}

} // namespace art
