/*
 * Wraps a caller's pixel buffer as a cairo image surface and encodes it to a PNG, refusing a
 * buffer too small for the given size.
 */
#include "platform/engine/sdl/png_file.h"

#include <cairo.h>

namespace engine::sdl {

bool writePng(const std::string& path, int width, int height, std::vector<std::uint32_t> pixels) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (stride != width * 4 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return false;
    }
    // The surface borrows the vector's memory, so it is destroyed before pixels goes out of scope.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width, height, stride);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS;
}

} // namespace engine::sdl
