/*
 * Reads PNG files from memory and rescales pictures, using cairo for both unpacking and drawing.
 * Decoding checks the raw header bytes first and hands the file to cairo only if the claimed size
 * is acceptable; cairo then pulls the bytes through a callback that tracks its position. Decoding
 * and scaling both end by copying a cairo surface into a plain vector, so no cairo object outlives
 * a call.
 */
#include "platform/engine/pictures/picture_pixels.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace engine {
namespace {

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The caller must ensure that at + 4 bytes exist. Bytes 00 00 01 2c give 1 * 256 + 44 = 300.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

/// Feeds cairo's PNG reader from memory.
struct Reader {
    std::string_view file;
    std::size_t at = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<Reader*>(closure);
    // `at` never passes the end, so the subtraction cannot wrap, whereas adding `length` to `at`
    // could. A short read fails whole, without moving `at`.
    if (reader->file.size() - reader->at < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->file.data() + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

/// Copies an image surface into plain pixels; RGB24 gets an opaque alpha.
PicturePixels pixelsOf(cairo_surface_t* surface) {
    // Pending drawing must reach the memory before the data pointer is read.
    cairo_surface_flush(surface);
    PicturePixels out;
    out.width = cairo_image_surface_get_width(surface);
    out.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    // Copied row by row because cairo may pad its rows, while the output has none.
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width)],
                    data + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(out.width) * 4);
    }
    if (opaque) {
        // RGB24 leaves the top byte undefined, so it is set here to make the pixels valid ARGB32.
        for (std::uint32_t& pixel : out.pixels) {
            pixel |= 0xff000000u;
        }
    }
    return out;
}

} // namespace

DecodedPicture decodePng(std::string_view file, int maxSide) {
    // Signature, then the IHDR chunk: length, "IHDR", width, height.
    constexpr std::size_t kHeaderEnd = 8 + 4 + 4 + 8;
    // The length test comes first, as the comparisons and both reads below rely on those 24 bytes.
    if (file.size() < kHeaderEnd ||
        std::memcmp(file.data(), kSignature.data(), kSignature.size()) != 0 ||
        file.substr(12, 4) != "IHDR") {
        return {std::nullopt, DecodeProblem::NotAnImage};
    }
    const std::uint32_t width = bigEndian32(file, 16);
    const std::uint32_t height = bigEndian32(file, 20);
    if (width == 0 || height == 0) {
        return {std::nullopt, DecodeProblem::NotAnImage};
    }
    if (width > static_cast<std::uint32_t>(maxSide) ||
        height > static_cast<std::uint32_t>(maxSide)) {
        return {std::nullopt, DecodeProblem::TooLarge};
    }
    Reader reader{file};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readChunk, &reader);
    DecodedPicture out;
    // On failure cairo returns a surface in an error state, not null, so the status decides and
    // the destroy below is right either way.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        out.picture = pixelsOf(surface);
    } else {
        out.problem = DecodeProblem::NotAnImage;
    }
    cairo_surface_destroy(surface);
    return out;
}

PicturePixels fitPicture(const PicturePixels& picture, int width, int height, bool disc) {
    // A side of zero or less becomes 1. An empty source skips the drawing and yields a fully
    // transparent picture.
    width = std::max(width, 1);
    height = std::max(height, 1);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (picture.width > 0 && picture.height > 0) {
        // cairo reads the source in place; it is not written.
        auto* data =
            reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture.pixels.data()));
        cairo_surface_t* source = cairo_image_surface_create_for_data(
            data, CAIRO_FORMAT_ARGB32, picture.width, picture.height, picture.width * 4);
        cairo_t* cr = cairo_create(target);
        if (disc) {
            const double radius = std::min(width, height) / 2.0;
            // The clip is set before the scaling, so it is in target pixels and stays round when
            // the two axes scale differently. For 100 x 60 the radius is 30 around (50, 30).
            cairo_arc(cr, width / 2.0, height / 2.0, radius, 0, 2 * std::numbers::pi);
            cairo_clip(cr);
        }
        cairo_scale(cr, static_cast<double>(width) / picture.width,
                    static_cast<double>(height) / picture.height);
        cairo_set_source_surface(cr, source, 0, 0);
        // The filter belongs to the pattern that the previous call created, so it has to be set
        // after it.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(source);
    }
    PicturePixels out = pixelsOf(target);
    cairo_surface_destroy(target);
    return out;
}

} // namespace engine
