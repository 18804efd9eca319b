// The house adverts' pictures as a phone shows them: a strip fills a slot of its own proportions,
// which crops its ends, and the advert mark sits in the slot's top-left corner.

#include "server/ads/house_creative.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

using server::ads::drawCreative;
using server::ads::houseCreatives;

/// The colour of pixel (x, y).
std::string pixel(const server::social::RgbImage& image, int x, int y) {
    const auto at = (static_cast<std::size_t>(y) * image.width + x) * 3;
    return {image.rgb.begin() + static_cast<std::ptrdiff_t>(at),
            image.rgb.begin() + static_cast<std::ptrdiff_t>(at + 3)};
}

// Where nothing but the background gradient shows, a row is one colour: neither the motif nor
// the glow behind it reaches the columns a 6:1 slot crops from a 640 x 100 strip, nor the corner
// under the mark.
TEST(HouseCreative, TheStripsMotifStaysClearOfTheCroppedEndsAndTheMark) {
    constexpr int kWidth = 640;
    constexpr int kHeight = 100;
    constexpr int kCropped = (kWidth - 6 * kHeight) / 2;
    struct Area {
        const char* what;
        int left, right, rows;
    };
    const Area areas[] = {
        {"cropped left end", 0, kCropped, kHeight},
        {"cropped right end", kWidth - kCropped, kWidth, kHeight},
        {"under the mark", 0, kCropped + 28, 28},
    };
    for (const auto& creative : houseCreatives()) {
        const auto image = drawCreative(creative, kWidth, kHeight);
        for (const Area& area : areas) {
            int marked = 0;
            for (int y = 0; y < area.rows; ++y) {
                for (int x = area.left; x < area.right; ++x) {
                    marked += pixel(image, x, y) != pixel(image, area.left, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(marked, 0) << creative.id << ": " << area.what;
        }
    }
}

} // namespace
