#pragma once
// A minimal PNG encoder: 8-bit RGB, one IDAT, no filtering. Enough for generated pictures.

#include <cstdint>
#include <string>
#include <vector>

namespace server::social {

/// Pixels of a picture, row by row, three bytes (red, green, blue) each.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; ///< width * height * 3 bytes
};

/// The PNG file of the image. Throws std::invalid_argument on a size that does not match.
std::string encodePng(const RgbImage& image);

} // namespace server::social
