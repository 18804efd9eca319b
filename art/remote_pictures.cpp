/*
 * Keeps encoded PNG bytes in one process-wide store and decodes them anew on each draw. The three
 * public functions share that store and take its mutex; drawing holds it just long enough to copy
 * the bytes, so slow decoding does not block the others.
 */
#include "art/remote_pictures.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace art {
namespace {

// A few creatives at a time; the oldest go first.
constexpr std::size_t kMaxKept = 16;

// order holds each key of pictures exactly once, oldest first; both change together under mutex.
struct Store {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> pictures;
    std::vector<std::string> order;
};

Store& store() {
    static Store s;
    return s;
}

struct PngReader {
    const std::string* bytes = nullptr;
    std::size_t at = 0;
};

cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    // A truncated file ends as a read error, which makes the draw return false.
    if (reader->at + length > reader->bytes->size()) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->bytes->data() + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

void storeRemotePicture(const std::string& key, std::string png) {
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    // Only a new key joins the queue; replacing a picture keeps its place and evicts nothing.
    if (s.pictures.find(key) == s.pictures.end()) {
        s.order.push_back(key);
        if (s.order.size() > kMaxKept) {
            // Must precede the erase from order, which destroys the key string used here.
            s.pictures.erase(s.order.front());
            s.order.erase(s.order.begin());
        }
    }
    s.pictures[key] = std::move(png);
}

bool hasRemotePicture(std::string_view key) {
    Store& s = store();
    const std::lock_guard lock(s.mutex);
    return s.pictures.find(key) != s.pictures.end();
}

bool drawRemotePicture(cairo_t* cr, std::string_view key, int width, int height) {
    std::string png;
    {
        Store& s = store();
        const std::lock_guard lock(s.mutex);
        const auto found = s.pictures.find(key);
        if (found == s.pictures.end()) {
            return false;
        }
        png = found->second;
    }
    PngReader reader{&png};
    cairo_surface_t* picture = cairo_image_surface_create_from_png_stream(readPng, &reader);
    const bool ok = cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        const int w = cairo_image_surface_get_width(picture);
        const int h = cairo_image_surface_get_height(picture);
        // The larger ratio covers the target: 200 x 100 into 100 x 100 gives scale 1 and an x
        // offset of -50, so both sides overhang equally.
        const double scale =
            std::max(static_cast<double>(width) / w, static_cast<double>(height) / h);
        cairo_save(cr);
        cairo_translate(cr, (width - w * scale) / 2, (height - h * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(picture);
    return ok;
}

} // namespace art
