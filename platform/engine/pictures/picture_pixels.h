#pragma once
// Pixels of a downloaded picture, and the reading and scaling of them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Premultiplied ARGB32 pixels (cairo's format), row-major, stride = width.
struct PicturePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

/// Why a body is not a picture the game takes.
enum class DecodeProblem { None, NotAnImage, TooLarge };

/// The pixels of a PNG file, or the problem. A side longer than `maxSide` is refused before
/// anything is unpacked, so a small file cannot ask for a huge picture.
struct DecodedPicture {
    std::optional<PicturePixels> picture;
    DecodeProblem problem = DecodeProblem::None;
};
DecodedPicture decodePng(std::string_view file, int maxSide);

/// The picture scaled to fill width x height (smooth filter); with `disc`, cut to the largest
/// disc that fits, as avatars are round.
PicturePixels fitPicture(const PicturePixels& picture, int width, int height, bool disc);

} // namespace engine
