/*
 * Turns a sprite key and a pixel size into a bitmap. The first lookup builds one shared catalogue
 * from all picture families, and it stays unchanged afterwards. renderSprite tries a remote
 * picture for keys with that prefix, then the catalogue, then a loud placeholder, so an unknown
 * key still gives a visible image. hasSprite and spriteKeys read the same catalogue.
 */
#include "art/catalogue.h"
#include "art/art.h"
#include "art/remote_pictures.h"

#include <algorithm>
#include <cstring>

namespace art {

Rgb playerColour(int colourIndex) {
    static constexpr Rgb colours[4] = {rgb(250, 12, 12), rgb(0, 86, 255), rgb(255, 163, 0),
                                       rgb(8, 174, 30)};
    // Out-of-range indices take the nearest end: -1 gives red, 7 gives green.
    return colours[std::clamp(colourIndex, 0, 3)];
}

namespace {

const SpriteCatalogue& catalogue() {
    // Built once, even when several threads make the first call together. If two families add the
    // same key, the later one wins.
    static const SpriteCatalogue instance = [] {
        SpriteCatalogue c;
        addBoardSprites(c);
        addPawnSprites(c);
        addDiceSprites(c);
        addAvatarSprites(c);
        addEmojiSprites(c);
        addIconSprites(c);
        addUiSprites(c);
        addRewardSprites(c);
        addShopSprites(c);
        return c;
    }();
    return instance;
}

// Magenta with a dark cross: impossible to miss on screen.
void drawPlaceholder(cairo_t* cr, double w, double h) {
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.2, 0, 0.2);
    cairo_set_line_width(cr, std::max(1.0, std::min(w, h) / 16));
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w, h);
    cairo_move_to(cr, w, 0);
    cairo_line_to(cr, 0, h);
    cairo_stroke(cr);
}

} // namespace

Bitmap renderSprite(std::string_view key, int widthPx, int heightPx) {
    Bitmap bitmap;
    bitmap.width = std::max(0, widthPx);
    bitmap.height = std::max(0, heightPx);
    if (bitmap.width == 0 || bitmap.height == 0) {
        return bitmap;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
    // A remote picture that can't be drawn returns false and falls through to the lookup below.
    if (key.starts_with(kRemotePrefix) && drawRemotePicture(cr, key, bitmap.width, bitmap.height)) {
        // an advert's picture
    } else if (const SpriteDrawFn* draw = catalogue().find(key)) {
        (*draw)(cr, bitmap.width, bitmap.height);
    } else {
        drawPlaceholder(cr, bitmap.width, bitmap.height);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    bitmap.pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
        // Copied row by row because cairo may pad rows, making stride larger than width * 4 bytes.
        std::memcpy(bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width,
                    data + static_cast<size_t>(y) * stride, sizeof(uint32_t) * bitmap.width);
    }
    cairo_surface_destroy(surface);
    return bitmap;
}

bool hasSprite(std::string_view key) {
    // Looks in the catalogue alone, so a remote key that renderSprite could draw still gives false
    // unless registered.
    return catalogue().find(key) != nullptr;
}

std::vector<std::string> spriteKeys() {
    std::vector<std::string> keys;
    keys.reserve(catalogue().entries().size());
    for (const auto& [key, draw] : catalogue().entries()) {
        keys.push_back(key);
    }
    return keys;
}

} // namespace art
