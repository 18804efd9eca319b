/*
 * Writes an RGB image as a PNG in memory: the rows are gathered behind their filter bytes,
 * deflated by zlib in one go, then wrapped in header, data and end chunks. putChunk frames each
 * chunk, and putU32 writes numbers high byte first, as the format asks. A bad size or a zlib
 * failure throws, so no partial file is returned.
 */
#include "server/social/png.h"

#include <zlib.h>

#include <stdexcept>

namespace server::social {
namespace {

void putU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xff));
}

/// Length, type, data, and the CRC over type and data.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putU32(out, static_cast<uint32_t>(data.size()));
    // Four characters of type are read whatever its length, so it must hold at least that many.
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    putU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                            static_cast<uInt>(typed.size()))));
}

} // namespace

std::string encodePng(const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3)
        throw std::invalid_argument("image size does not match its pixels");

    // Each row starts with its filter type; 0 leaves the bytes as they are.
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    std::string raw;
    raw.reserve((rowBytes + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(image.rgb.data()) + y * rowBytes, rowBytes);
    }
    // The worst-case size, so the buffer is large enough. compress2 then replaces packedSize with
    // the bytes really written, and the string is cut to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress the picture");
    packed.resize(packedSize);

    std::string header;
    putU32(header, static_cast<uint32_t>(image.width));
    putU32(header, static_cast<uint32_t>(image.height));
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    header +=
        std::string("\x08\x02\x00\x00\x00", 5); // depth 8, RGB, deflate, no filter, no interlace

    std::string out("\x89PNG\r\n\x1a\n", 8);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

} // namespace server::social
