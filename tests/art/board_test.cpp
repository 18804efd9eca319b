/*
 * Renders each table's board as a 300 by 300 bitmap and samples single pixels to check that the
 * drawing agrees with the grid data of the rules. Positions are given in cells, colourAt turns
 * them into pixels, and nearestPlayer names the display position whose hue fits best. Star squares
 * are judged by markedShare, which compares the middle of a cell with its own corner. The board
 * picture tests run once per table; the yard spots need no rendering, and the decor is tested for
 * transparency alone.
 */
#include "art/art.h"
#include "art/sprite_keys.h"
#include "grid/board_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kSize = 300;
// 300 / 15 gives 20 pixels to a cell, so column 2.5 is pixel 50 and an offset of 0.15 is 3 pixels.
constexpr double kCell = kSize / 15.0;

/// An RGB colour, 0..255.
struct Colour {
    int r, g, b;
};

// The player colours, by display position: bottom-left yellow, top-left green, top-right red,
// bottom-right blue.
constexpr std::array<Colour, 4> kPositionColour = {
    {{255, 163, 0}, {8, 174, 30}, {250, 12, 12}, {0, 86, 255}}};

// Both coordinates must be at least 0 and below 15, as the index is not range-checked. The
// fraction is cut off, so a point falls in the pixel that contains it. A transparent pixel fails
// the test but still returns a colour.
Colour colourAt(const art::Bitmap& bitmap, double column, double row) {
    const int x = static_cast<int>(column * kCell);
    const int y = static_cast<int>(row * kCell);
    const uint32_t p = bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x];
    // The board is opaque, so premultiplied channels are the colour.
    EXPECT_EQ(p >> 24, 255u) << "at " << column << "," << row;
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
}

double distance(Colour a, Colour b) {
    return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) +
                     (a.b - b.b) * (a.b - b.b));
}

// Hue in degrees; shading changes lightness, so hue is what tells the players apart.
double hue(Colour c) {
    const double r = c.r / 255.0;
    const double g = c.g / 255.0;
    const double b = c.b / 255.0;
    const double hi = std::max({r, g, b});
    const double lo = std::min({r, g, b});
    // This exit also keeps the divisions below from dividing by zero when all channels are equal.
    // Real hues lie between 0 and 360, so a negative result is free to mean grey.
    if (hi - lo < 0.2) {
        return -1000; // grey: no player's colour
    }
    double h = 0;
    if (hi == r) {
        h = std::fmod((g - b) / (hi - lo), 6.0);
    } else if (hi == g) {
        h = (b - r) / (hi - lo) + 2;
    } else {
        h = (r - g) / (hi - lo) + 4;
    }
    // With red highest and more blue than green the value is negative, and a full turn brings it
    // back into range. The four player colours come out near 38, 128, 0 and 220 degrees.
    return h * 60 < 0 ? h * 60 + 360 : h * 60;
}

// Takes the shorter way round the circle: 350 and 10 are 340 apart one way, so the result is 20.
// Without this a slightly bluish red would count as far from red.
double hueDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// The display position whose player colour has the nearest hue, or -1 for a grey pixel.
int nearestPlayer(Colour c) {
    const double h = hue(c);
    if (h < 0) {
        return -1;
    }
    int best = 0;
    for (int p = 1; p < 4; ++p) {
        // The strict comparison leaves a tie with the lower position.
        if (hueDistance(h, hue(kPositionColour[p])) < hueDistance(h, hue(kPositionColour[best]))) {
            best = p;
        }
    }
    return best;
}

class BoardPicture : public testing::TestWithParam<int> {};

TEST_P(BoardPicture, YardsStartsAndHomeColumnsHaveTheirPlayersColour) {
    const art::Bitmap board = art::renderSprite(art::boardKey(GetParam()), kSize, kSize);
    for (int p = 0; p < 4; ++p) {
        const board::GridCell yard = board::kYardOrigin[p];
        // The coloured band of the yard, outside its rest area.
        EXPECT_EQ(nearestPlayer(colourAt(board, yard.column + 0.5, yard.row + 3)), p);
        EXPECT_EQ(nearestPlayer(colourAt(board, yard.column + 3, yard.row + 5.6)), p);
        for (const art::GridPoint& spot : art::yardSpots(p)) {
            EXPECT_EQ(nearestPlayer(colourAt(board, spot.column, spot.row)), p);
        }
        const board::GridCell start = board::kRing[board::kStartRingIndex[p]];
        // Samples 3 pixels in from the corner, not in the middle of the start square.
        EXPECT_EQ(nearestPlayer(colourAt(board, start.column + 0.15, start.row + 0.15)), p);
        const board::GridCell column = board::kHomeStretch[p][2];
        EXPECT_EQ(nearestPlayer(colourAt(board, column.column + 0.5, column.row + 0.5)), p);
    }
}

// Share of the middle of a cell whose colour stands out from the cell's own corner.
double markedShare(const art::Bitmap& board, board::GridCell cell) {
    const Colour ground = colourAt(board, cell.column + 0.12, cell.row + 0.12);
    int marked = 0;
    int total = 0;
    // One step of 0.05 is one pixel. Adding it repeatedly may end just above 0.75 and lose the
    // last sample, so the total is counted and not assumed to be 11 by 11.
    for (double dx = 0.25; dx <= 0.75; dx += 0.05) {
        for (double dy = 0.25; dy <= 0.75; dy += 0.05) {
            ++total;
            // The largest possible RGB distance is about 441, so 100 ignores mild shading and
            // texture.
            if (distance(colourAt(board, cell.column + dx, cell.row + dy), ground) > 100) {
                ++marked;
            }
        }
    }
    return static_cast<double>(marked) / total;
}

TEST_P(BoardPicture, StarSquaresAreMarkedAndPlainSquaresAreNot) {
    const art::Bitmap board = art::renderSprite(art::boardKey(GetParam()), kSize, kSize);
    for (int p = 0; p < 4; ++p) {
        const int starIndex = (board::kStartRingIndex[p] + board::kStarOffset) % board::kRingLength;
        const int plainIndex = (starIndex + 2) % board::kRingLength;
        // The grid must agree on which squares are protected before the picture is judged, so a
        // mismatch here stops the test.
        ASSERT_TRUE(board::isProtectedRingIndex(starIndex));
        ASSERT_FALSE(board::isProtectedRingIndex(plainIndex));
        EXPECT_GT(markedShare(board, board::kRing[starIndex]), 0.3) << "star at ring " << starIndex;
        EXPECT_LT(markedShare(board, board::kRing[plainIndex]), 0.05) << "ring " << plainIndex;
    }
}

// The end of the range is exclusive, which gives the tables 0 to kTableCount - 1.
INSTANTIATE_TEST_SUITE_P(EveryTable, BoardPicture, testing::Range(0, art::kTableCount));

TEST(YardSpots, FourSeparateCirclesInsideEachYard) {
    for (int p = 0; p < 4; ++p) {
        const board::GridCell yard = board::kYardOrigin[p];
        const auto spots = art::yardSpots(p);
        for (size_t i = 0; i < spots.size(); ++i) {
            EXPECT_GT(spots[i].column, yard.column + 1);
            EXPECT_LT(spots[i].column, yard.column + 5);
            EXPECT_GT(spots[i].row, yard.row + 1);
            EXPECT_LT(spots[i].row, yard.row + 5);
            for (size_t j = i + 1; j < spots.size(); ++j) {
                EXPECT_GT(
                    std::hypot(spots[i].column - spots[j].column, spots[i].row - spots[j].row),
                    1.5);
            }
        }
    }
}

TEST(BoardDecor, LeavesTheMiddleOfTheBoardClear) {
    for (int t = 0; t < art::kTableCount; ++t) {
        const art::Bitmap decor = art::renderSprite(art::boardDecorKey(t), kSize, kSize);
        // Steps of 0.5 are exact in binary, so 13 is reached: 23 by 23 points, from pixel 40 to
        // pixel 260 each way.
        for (double c = 2; c <= 13; c += 0.5) {
            for (double r = 2; r <= 13; r += 0.5) {
                const int x = static_cast<int>(c * kCell);
                const int y = static_cast<int>(r * kCell);
                ASSERT_EQ(decor.pixels[static_cast<size_t>(y) * kSize + x] >> 24, 0u)
                    << "table " << t << " at " << c << "," << r;
            }
        }
    }
}

} // namespace
