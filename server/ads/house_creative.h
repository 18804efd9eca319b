#pragma once
// The house adverts: the game advertising its own features. Each creative has its texts and a
// picture drawn on demand, so nothing is stored and the same id always looks the same.

#include <span>
#include <string_view>

#include "server/social/png.h"

namespace server::ads {

/// What a creative's picture shows.
enum class Motif { Wheel, Dice, Coins, Pawns };

/// One house advert.
struct HouseCreative {
    std::string_view id;
    std::string_view headline;
    std::string_view body;
    std::string_view action; ///< the text of its button
    Motif motif;
    uint32_t top;    ///< background colour at the top, 0xRRGGBB
    uint32_t bottom; ///< background colour at the bottom
    uint32_t accent; ///< the motif's main colour
};

/// Sizes a creative's picture may be asked for, in pixels per side.
inline constexpr int kMinCreativeSide = 16;
inline constexpr int kMaxCreativeSide = 1024;

/// Every house creative, in a fixed order.
std::span<const HouseCreative> houseCreatives();
/// The creative of that id, or nullptr.
const HouseCreative* findCreative(std::string_view id);

/// The creative's picture: its gradient with the motif in the picture's square part (near the
/// left end of a wide banner, clear of what a slot of other proportions crops, above the middle
/// of a tall page). Sides are clamped to [kMinCreativeSide,
/// kMaxCreativeSide].
social::RgbImage drawCreative(const HouseCreative& creative, int width, int height);

} // namespace server::ads
