#pragma once
// Writes window pixels to a PNG file with cairo's PNG writer.

#include <cstdint>
#include <string>
#include <vector>

namespace engine::sdl {

/// Saves opaque ARGB8888 pixels (row-major, stride = width); returns false on a write error.
bool writePng(const std::string& path, int width, int height, std::vector<std::uint32_t> pixels);

} // namespace engine::sdl
