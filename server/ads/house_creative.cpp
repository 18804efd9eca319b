#include "server/ads/house_creative.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

namespace server::ads {
namespace {

using Colour = std::array<double, 3>;

/// How far the motif of a wide strip sits from its left end, in motif sides.
constexpr double kStripMotifInset = 0.45;

constexpr std::array kCreatives{
    HouseCreative{"wheel", "Spin the fortune wheel", "A free spin waits for you every few hours",
                  "Spin now", Motif::Wheel, 0x5b2a86, 0x2a1248, 0xf5c542},
    HouseCreative{"dice", "New dice in the shop", "Roll in gold, ruby or frost", "Shop now",
                  Motif::Dice, 0x0f6e8c, 0x08364a, 0xffffff},
    HouseCreative{"coins", "Daily rewards", "Come back every day: the calendar pays more", "Claim",
                  Motif::Coins, 0x2f7d32, 0x123d15, 0xf5c542},
    HouseCreative{"master", "Master tables are open", "Capture first, then race home",
                  "Play Master", Motif::Pawns, 0xa3322b, 0x4a1210, 0x3d7be0},
};

Colour rgb(uint32_t packed) {
    return {((packed >> 16) & 0xff) / 255.0, ((packed >> 8) & 0xff) / 255.0,
            (packed & 0xff) / 255.0};
}

Colour mix(const Colour& a, const Colour& b, double t) {
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

const Colour kWhite{1, 1, 1};
const Colour kInk{0.12, 0.1, 0.14};

/// A rounded square of half side `half` and corner radius `r`, centred at the origin.
bool inRoundedSquare(double x, double y, double half, double r) {
    const double dx = std::max(std::abs(x) - (half - r), 0.0);
    const double dy = std::max(std::abs(y) - (half - r), 0.0);
    return dx * dx + dy * dy <= r * r;
}

/// The motif's colour at (x, y) of its unit square centred at the origin, or nullopt outside it.
std::optional<Colour> motifAt(const HouseCreative& c, double x, double y) {
    if (std::abs(x) > 0.45 || std::abs(y) > 0.45)
        return std::nullopt; // every motif keeps inside this square
    const Colour accent = rgb(c.accent);
    const double r = std::hypot(x, y);
    switch (c.motif) {
    case Motif::Wheel: {
        if (r > 0.42)
            return std::nullopt;
        if (r > 0.38)
            return accent;
        if (r < 0.07)
            return accent;
        const double angle = std::atan2(y, x) + std::numbers::pi;
        const int sector = static_cast<int>(angle / (2 * std::numbers::pi) * 8) % 8;
        return sector % 2 == 0 ? mix(accent, kWhite, 0.55) : rgb(c.top);
    }
    case Motif::Dice: {
        // A die leaning a little, showing five.
        const double turn = 0.2;
        const double u = x * std::cos(turn) - y * std::sin(turn);
        const double v = x * std::sin(turn) + y * std::cos(turn);
        if (!inRoundedSquare(u, v, 0.34, 0.08))
            return std::nullopt;
        for (const auto& [px, py] : std::array<std::pair<double, double>, 5>{
                 {{-0.17, -0.17}, {0.17, -0.17}, {0, 0}, {-0.17, 0.17}, {0.17, 0.17}}})
            if (std::hypot(u - px, v - py) < 0.065)
                return kInk;
        return inRoundedSquare(u, v, 0.3, 0.06) ? accent : mix(accent, kInk, 0.25);
    }
    case Motif::Coins: {
        // Three coins in a pile, the front one last.
        std::optional<Colour> colour;
        for (const auto& [cx, cy] :
             std::array<std::pair<double, double>, 3>{{{0.13, 0.12}, {-0.15, 0.08}, {0, -0.1}}}) {
            const double d = std::hypot(x - cx, y - cy);
            if (d < 0.22)
                colour = d > 0.18 ? mix(accent, kInk, 0.35)
                                  : (d > 0.1 && d < 0.12 ? mix(accent, kWhite, 0.5) : accent);
        }
        return colour;
    }
    case Motif::Pawns: {
        // Two pawns: a head on a bell-shaped body.
        std::optional<Colour> colour;
        const std::array<std::pair<double, Colour>, 2> pawns{
            {{-0.16, mix(accent, kWhite, 0.2)}, {0.16, rgb(0xf5c542)}}};
        for (const auto& [cx, tint] : pawns) {
            const double dx = x - cx;
            const bool head = std::hypot(dx, y + 0.17) < 0.1;
            const double width = 0.06 + (y + 0.08) * 0.45; // widens towards the base
            const bool body = y > -0.08 && y < 0.3 && std::abs(dx) < width;
            // The base stands out past the body's widest part, as a pawn's foot does.
            const bool base = y >= 0.28 && y < 0.36 && std::abs(dx) < 0.25;
            if (head || body || base)
                colour = (std::hypot(dx + 0.03, y + 0.2) < 0.03) ? kWhite : tint;
        }
        return colour;
    }
    }
    return std::nullopt;
}

Colour colourAt(const HouseCreative& c, double fy, double mx, double my) {
    if (auto motif = motifAt(c, mx, my))
        return *motif;
    // A soft glow behind the motif over the gradient.
    const Colour back = mix(rgb(c.top), rgb(c.bottom), fy);
    const double glow = std::max(0.0, 0.5 - std::hypot(mx, my)) * 0.5;
    return mix(back, kWhite, glow);
}

} // namespace

std::span<const HouseCreative> houseCreatives() {
    return kCreatives;
}

const HouseCreative* findCreative(std::string_view id) {
    const auto* it =
        std::ranges::find_if(kCreatives, [id](const HouseCreative& c) { return c.id == id; });
    return it == kCreatives.end() ? nullptr : &*it;
}

social::RgbImage drawCreative(const HouseCreative& creative, int width, int height) {
    social::RgbImage image;
    image.width = std::clamp(width, kMinCreativeSide, kMaxCreativeSide);
    image.height = std::clamp(height, kMinCreativeSide, kMaxCreativeSide);
    image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    // The motif's square: the whole height near the left of a wide picture, else the centre.
    // A strip is shown filling a slot of its own proportions, which crops its ends, and the
    // slot's corner carries the advert mark: the motif keeps half its side in from the end.
    const double side = std::min(image.width, image.height);
    const bool wide = image.width > 2 * image.height;
    const double left = wide ? side * kStripMotifInset : (image.width - side) / 2;
    // A tall page keeps its lower part for the texts: the motif sits above the middle.
    const double top = (image.height - side) * (image.height > image.width ? 0.3 : 0.5);
    // Each pixel is the mean of its four corners, and neighbours share corners: a quarter of
    // the samples of four private ones, with the same smooth edges.
    const auto sampleRow = [&](int y, std::vector<Colour>& row) {
        for (int x = 0; x <= image.width; ++x)
            row[x] = colourAt(creative, static_cast<double>(y) / image.height,
                              (x - left) / side - 0.5, (y - top) / side - 0.5);
    };
    std::vector<Colour> upper(image.width + 1), lower(image.width + 1);
    sampleRow(0, upper);
    std::size_t at = 0;
    for (int py = 0; py < image.height; ++py) {
        sampleRow(py + 1, lower);
        for (int px = 0; px < image.width; ++px)
            for (int k = 0; k < 3; ++k) {
                const double mean =
                    (upper[px][k] + upper[px + 1][k] + lower[px][k] + lower[px + 1][k]) / 4;
                image.rgb[at++] =
                    static_cast<uint8_t>(std::lround(std::clamp(mean, 0.0, 1.0) * 255));
            }
        std::swap(upper, lower);
    }
    return image;
}

} // namespace server::ads
