// marbolt-art-preview: writes a contact sheet PNG of the pictures of the catalogue, each drawn
// at the tile size and labelled with its key; with --sounds also every sound as a WAV file.
//
//   marbolt-art-preview --out sheet.png [--prefix pawn/] [--tile 128 | --tile 240x80] [--columns
//   12]

#include "art/art.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// Options of one run.
struct Options {
    // Required: parse fails while it is empty.
    std::string out;
    // Left empty, it matches every key.
    std::string prefix;
    // Left empty, no sounds are written.
    std::string soundDir;
    int tileW = 128;
    int tileH = 128;
    int columns = 12;
};

// An option that lacks its value fails its hasValue test and falls through to the final else, so
// it is rejected just like an unknown one. When an option is repeated, the last value wins.
bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) {
            options.out = argv[++i];
        } else if (arg == "--sounds" && hasValue) {
            options.soundDir = argv[++i];
        } else if (arg == "--prefix" && hasValue) {
            options.prefix = argv[++i];
        } else if (arg == "--tile" && hasValue) {
            // "N" for square tiles or "WxH".
            const std::string value = argv[++i];
            const size_t x = value.find('x');
            // atoi stops at the first character that is not a digit: "240x80" gives 240 here, and
            // 80 from the text after the x.
            options.tileW = std::atoi(value.c_str());
            options.tileH =
                x == std::string::npos ? options.tileW : std::atoi(value.c_str() + x + 1);
        } else if (arg == "--columns" && hasValue) {
            options.columns = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    // Text that is not a number becomes 0 in atoi and is turned down by these ranges. At least one
    // column is needed because main divides by the column count.
    return !options.out.empty() && options.tileW >= 8 && options.tileW <= 2048 &&
           options.tileH >= 8 && options.tileH <= 2048 && options.columns >= 1;
}

void drawChecker(cairo_t* cr, double x, double y, double w, double h) {
    const double cell = 12;
    // The clip trims the last row and column of cells: a 128 wide tile needs 11 cells of 12, which
    // would reach 132. The restore keeps the clip from affecting later tiles.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    for (int r = 0; r * cell < h; ++r) {
        for (int c = 0; c * cell < w; ++c) {
            const double v = (r + c) % 2 == 0 ? 0.80 : 0.72;
            cairo_set_source_rgb(cr, v, v, v + 0.03);
            cairo_rectangle(cr, x + c * cell, y + r * cell, cell, cell);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

// Little-endian 16-bit mono PCM in a RIFF/WAVE container.
bool writeWav(const std::string& path, const art::Sound& sound) {
    // Binary mode keeps the sample bytes from being altered by newline translation.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // Writing byte by byte fixes the order whatever the host uses: 44100 (0xAC44) becomes 44 AC 00
    // 00.
    auto u32 = [f](uint32_t v) {
        const unsigned char b[4] = {
            static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [f](uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v),
                                    static_cast<unsigned char>(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    const uint32_t bytes = static_cast<uint32_t>(sound.samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The size counts what follows this field: 4 for "WAVE", 24 for the format chunk, 8 for the
    // data header, then the samples. 100 samples give 36 + 200 = 236.
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<uint32_t>(sound.sampleRate));
    // Bytes per second: one channel of 2 bytes per sample. The next two fields are the bytes per
    // frame and the bits per sample.
    u32(static_cast<uint32_t>(sound.sampleRate * 2));
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (int16_t s : sound.samples) {
        // The cast keeps the two's complement bits, so -1 is written as FF FF.
        u16(static_cast<uint16_t>(s));
    }
    // Closing flushes what is still buffered, so an error in that last write also makes the result
    // false.
    return std::fclose(f) == 0;
}

} // namespace

// Exit codes: 0 on success, 1 when no key matches or a file cannot be written, 2 for a bad command
// line.
int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: marbolt-art-preview --out FILE.png [--prefix KEY_PREFIX] "
                             "[--tile PIXELS|WxH] [--columns N]\n");
        return 2;
    }
    std::vector<std::string> keys;
    for (const std::string& key : art::spriteKeys()) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (key.rfind(options.prefix, 0) == 0) {
            keys.push_back(key);
        }
    }
    // Leaving here also keeps the column count below from becoming 0.
    if (keys.empty()) {
        std::fprintf(stderr, "no picture key starts with '%s'\n", options.prefix.c_str());
        return 1;
    }
    const int pad = 6;
    const int label = 14;
    // Cells are at least 110 wide plus padding, so that labels have room under narrow tiles. A 128
    // tile gives cells of 140 x 154.
    const int cellW = std::max(options.tileW, 110) + 2 * pad;
    const int cellH = options.tileH + 2 * pad + label;
    const int columns = std::min<int>(options.columns, static_cast<int>(keys.size()));
    // Rounds up: 30 keys in 12 columns give 41 / 12 = 3 rows.
    const int rows = (static_cast<int>(keys.size()) + columns - 1) / columns;

    cairo_surface_t* sheet =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, columns * cellW, rows * cellH);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.25, 0.27, 0.32);
    cairo_paint(cr);
    for (size_t i = 0; i < keys.size(); ++i) {
        const int x = static_cast<int>(i % columns) * cellW + pad;
        const int y = static_cast<int>(i / columns) * cellH + pad;
        drawChecker(cr, x, y, options.tileW, options.tileH);
        art::Bitmap bitmap = art::renderSprite(keys[i], options.tileW, options.tileH);
        // The surface borrows the bitmap's pixels instead of copying them, so bitmap must outlive
        // each use of tile.
        cairo_surface_t* tile = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(bitmap.pixels.data()), CAIRO_FORMAT_ARGB32,
            bitmap.width, bitmap.height, bitmap.width * 4);
        cairo_set_source_surface(cr, tile, x, y);
        cairo_paint(cr);
        cairo_surface_destroy(tile);
        // Besides setting the label colour, this replaces the tile as the source and so drops the
        // context's reference to it before bitmap goes away at the end of the pass.
        cairo_set_source_rgb(cr, 0.95, 0.95, 0.95);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 10);
        cairo_move_to(cr, x, y + options.tileH + label - 2);
        cairo_show_text(cr, keys[i].c_str());
    }
    cairo_destroy(cr);
    // If the sheet could not be created, its error status comes back from this call, so that case
    // is reported here too.
    const cairo_status_t status = cairo_surface_write_to_png(sheet, options.out.c_str());
    cairo_surface_destroy(sheet);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s: %s\n", options.out.c_str(),
                     cairo_status_to_string(status));
        return 1;
    }
    std::printf("%zu pictures -> %s\n", keys.size(), options.out.c_str());
    if (!options.soundDir.empty()) {
        // Covers every sound, whatever the prefix. The directory must already exist, as fopen does
        // not create it.
        for (const std::string& key : art::soundKeys()) {
            const std::string path = options.soundDir + "/" + key + ".wav";
            if (!writeWav(path, art::synthesizeSound(key))) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
        std::printf("%zu sounds -> %s\n", art::soundKeys().size(), options.soundDir.c_str());
    }
    return 0;
}
