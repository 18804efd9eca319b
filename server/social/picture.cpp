/*
 * Turns an id into a picture: the id is hashed, designFor cuts the hash into bit fields that
 * choose colours, wedge count, rotation and inner radius, and drawPicture samples colourAt over
 * the pixels. Nothing random or stored takes part. The order and width of the bit fields therefore
 * belong to the result, and changing either redraws the pictures of existing ids.
 */
#include "server/social/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace server::social {
namespace {

using Colour = std::array<double, 3>;

/// FNV-1a: stable across builds and machines, which a picture must be.
uint64_t hashOf(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (const unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

Colour fromHsv(double hue, double saturation, double value) {
    // A hue may pass 1, as designFor adds offsets to it, and fmod brings it back round: 1.25
    // becomes 0.25, so h is 1.5, which is sector 1 with f at 0.5. It must not be negative.
    const double h = std::fmod(hue, 1.0) * 6.0;
    const int sector = static_cast<int>(h);
    const double f = h - sector;
    const double p = value * (1 - saturation);
    const double q = value * (1 - saturation * f);
    const double t = value * (1 - saturation * (1 - f));
    switch (sector % 6) {
    case 0:
        return {value, t, p};
    case 1:
        return {q, value, p};
    case 2:
        return {p, value, t};
    case 3:
        return {p, q, value};
    case 4:
        return {t, p, value};
    default:
        return {value, p, q};
    }
}

/// What the id decides.
struct Design {
    Colour background{}, wedgeA{}, wedgeB{}, centre{};
    int wedges = 3;
    double turn = 0; ///< rotation of the wedges, in radians
    double innerRadius = 0.2;
};

Design designFor(std::string_view id) {
    uint64_t bits = hashOf(id);
    // Returns the lowest count bits and shifts them out, so each call reads fresh ones. The calls
    // below use 10 + 4 + 3 + 8 + 4 = 29 of the 64 bits.
    const auto take = [&bits](int count) {
        const uint64_t v = bits & ((1ull << count) - 1);
        bits >>= count;
        return v;
    };
    const double hue = static_cast<double>(take(10)) / 1024.0;
    Design d;
    d.background = fromHsv(hue + 0.5, 0.15, 0.95);
    d.wedgeA = fromHsv(hue, 0.75, 0.85);
    d.wedgeB = fromHsv(hue + 0.08, 0.6, 0.6);
    d.centre = fromHsv(hue + 0.33 + static_cast<double>(take(4)) / 64.0, 0.5, 0.95);
    d.wedges = 3 + static_cast<int>(take(3)); // 3 to 10
    d.turn = static_cast<double>(take(8)) / 256.0 * 2 * std::numbers::pi;
    // Runs from 0.12 to about 0.251 (0.12 + 15/16 * 0.14), well below the 0.44 of the outer disc,
    // so the wedges keep a visible ring.
    d.innerRadius = 0.12 + static_cast<double>(take(4)) / 16.0 * 0.14;
    return d;
}

/// The colour at a point of the unit square (centre at 0.5, 0.5).
Colour colourAt(const Design& d, double x, double y) {
    const double dx = x - 0.5;
    const double dy = y - 0.5;
    const double r = std::hypot(dx, dy);
    if (r > 0.44)
        return d.background;
    if (r < d.innerRadius)
        return d.centre;
    double angle = std::atan2(dy, dx) + d.turn;
    // atan2 can be as low as -pi, and fmod keeps the sign of its input; adding two full turns
    // first makes the angle positive without moving it.
    angle = std::fmod(angle + 4 * std::numbers::pi, 2 * std::numbers::pi);
    // With 5 wedges, a quarter turn gives 0.25 * 5 = 1.25, so wedge 1 and the second colour.
    const int wedge = static_cast<int>(angle / (2 * std::numbers::pi) * d.wedges);
    return wedge % 2 == 0 ? d.wedgeA : d.wedgeB;
}

} // namespace

RgbImage drawPicture(std::string_view id, int width, int height) {
    RgbImage image;
    image.width = std::clamp(width, kMinPictureSide, kMaxPictureSide);
    image.height = std::clamp(height, kMinPictureSide, kMaxPictureSide);
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    const Design design = designFor(id);
    // The disc keeps its shape in a picture that is not square.
    const double side = std::min(image.width, image.height);
    // Centres a square of the shorter side. At 200 by 100, side is 100 and left is 50, so x runs
    // from about -0.5 to 1.5 and the outer parts become background.
    const double left = (image.width - side) / 2;
    const double top = (image.height - side) / 2;
    std::size_t at = 0;
    for (int py = 0; py < image.height; ++py) {
        for (int px = 0; px < image.width; ++px) {
            // Four samples per pixel smooth the edges.
            Colour sum{};
            for (const double sy : {0.25, 0.75})
                for (const double sx : {0.25, 0.75}) {
                    const auto c =
                        colourAt(design, (px + sx - left) / side, (py + sy - top) / side);
                    for (int k = 0; k < 3; ++k)
                        sum[k] += c[k] / 4;
                }
            for (int k = 0; k < 3; ++k)
                image.rgb[at++] =
                    static_cast<uint8_t>(std::lround(std::clamp(sum[k], 0.0, 1.0) * 255));
        }
    }
    return image;
}

std::string picturePng(std::string_view id, int width, int height) {
    return encodePng(drawPicture(id, width, height));
}

} // namespace server::social
