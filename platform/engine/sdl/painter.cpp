/*
 * Draws a list of items with an SDL renderer, keeping sprites, rendered texts and fonts cached
 * between frames. draw() clears the target or one clip rectangle, sends each item to drawImage()
 * or drawText(), then trims the caches. Images try a plain copy first, then the renderer's
 * rotation, then triangles. The constructor settles whether textures hold premultiplied alpha;
 * upload(), the blend mode and vertexColor() all depend on that choice and must agree. frame_
 * counts draw() calls and stamps cached textures, which tells the trimming what is still in use.
 */
#include "platform/engine/sdl/painter.h"

#include "platform/engine/log.h"
#include "platform/engine/sdl/damage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace engine::sdl {

namespace {

constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";
// Eviction starts above 192 MiB and stops at 128 MiB. The gap keeps a cache near its limit from
// evicting on every frame.
constexpr std::size_t kSpriteBudgetBytes = 192u << 20;
constexpr std::size_t kSpriteKeepBytes = 128u << 20;
constexpr int kMaxTexturePixels = 4096;
constexpr int kRadialSegments = 64;
// Counted in draw() calls, so drawing several clip rectangles for one picture uses up several.
constexpr std::uint64_t kTextKeepFrames = 600;

float length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

/// A point of the unit rectangle (v upwards) at `angle` radians clockwise from the top, on the
/// rectangle's border, as seen from its centre.
Vec2 radialBorder(double angle) {
    const double dx = std::sin(angle);
    const double dy = std::cos(angle);
    // Stretches the direction until its larger part reaches 0.5. At 45 degrees both parts are
    // 0.707, so reach is 0.707 and the point is the corner (1, 1); at 0 it is (0.5, 1).
    const double reach = 0.5 / std::max(std::fabs(dx), std::fabs(dy));
    return {static_cast<float>(0.5 + dx * reach), static_cast<float>(0.5 + dy * reach)};
}

/// Triangles (in uv of the rectangle, v upwards) of the part a fill shows.
void fillTriangles(FillMethod method, float amount, std::vector<Vec2>& out) {
    out.clear();
    auto quad = [&](float u0, float v0, float u1, float v1) {
        out.insert(out.end(), {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v0}, {u1, v1}, {u0, v1}});
    };
    switch (method) {
    case FillMethod::None:
        quad(0, 0, 1, 1);
        return;
    case FillMethod::Horizontal:
        quad(0, 0, amount, 1);
        return;
    case FillMethod::Vertical:
        quad(0, 0, 1, amount);
        return;
    case FillMethod::Radial360: {
        // A fan from the centre, clockwise from the top, with the four corners as exact stops.
        const double end = amount * 2 * std::numbers::pi;
        // The swept angle is cut into 64 equal steps whatever its size. Without the corner stops,
        // a triangle spanning a corner would cut it off.
        std::vector<double> stops;
        for (int i = 0; i <= kRadialSegments; ++i) {
            stops.push_back(end * i / kRadialSegments);
        }
        for (int k = 0; k < 4; ++k) {
            // Corners lie at 45, 135, 225 and 315 degrees. A half fill ends at 180, so it takes in
            // the first two.
            const double corner = std::numbers::pi / 4 + k * std::numbers::pi / 2;
            if (corner < end) {
                stops.push_back(corner);
            }
        }
        std::sort(stops.begin(), stops.end());
        const Vec2 centre{0.5f, 0.5f};
        for (std::size_t i = 1; i < stops.size(); ++i) {
            // A corner can coincide with a regular step, as 45 degrees does with step 16 of a half
            // fill; the empty sliver between them is skipped. With an amount of 0 all steps
            // coincide and nothing is emitted.
            if (stops[i] - stops[i - 1] < 1e-6) {
                continue;
            }
            out.insert(out.end(), {centre, radialBorder(stops[i - 1]), radialBorder(stops[i])});
        }
        return;
    }
    }
}

SDL_Color vertexColor(const Color& c, bool premultiplied) {
    auto byte = [](float v) {
        return static_cast<Uint8>(std::clamp(std::lround(v * 255.f), 0l, 255l));
    };
    // A premultiplied texture needs its tint scaled by alpha too: (1, 0.5, 0) at alpha 0.5 becomes
    // 128, 64, 0, 128.
    const float k = premultiplied ? c.a : 1.f;
    return {byte(c.r * k), byte(c.g * k), byte(c.b * k), byte(c.a)};
}

} // namespace

// Rounds a size in pixels so that nearly equal sizes share one cached sprite. The result lies
// between 1 and kMaxTexturePixels, and sizes up to 48 stay exact.
int quantizedPixels(float pixels) {
    const int n = std::max(1, static_cast<int>(std::lround(pixels)));
    if (n <= 48) {
        return n;
    }
    // Steps of about 3 %: a scale animation touches a handful of sizes, each a little resampled.
    const int step = std::max(2, n / 32);
    // Rounds to the nearest multiple of the step: 300 and 301 both have step 9 and become 297.
    return std::min(kMaxTexturePixels, (n + step / 2) / step * step);
}

// Scales the canvas to fit entirely inside the output and centres it. A 1000 x 500 canvas on 1200
// x 1000 pixels gets scale 1.2 and a band of 200 above and below. Both canvas sides must be above
// zero, as they are divisors.
CanvasLayout CanvasLayout::fit(Vec2 canvas, int outputWidth, int outputHeight) {
    CanvasLayout layout;
    layout.canvasSize = canvas;
    layout.scale = std::min(static_cast<float>(outputWidth) / canvas.x,
                            static_cast<float>(outputHeight) / canvas.y);
    layout.offsetX = std::floor((static_cast<float>(outputWidth) - canvas.x * layout.scale) / 2);
    layout.offsetY = std::floor((static_cast<float>(outputHeight) - canvas.y * layout.scale) / 2);
    return layout;
}

SDL_Rect CanvasLayout::viewport() const {
    return {static_cast<int>(offsetX), static_cast<int>(offsetY),
            static_cast<int>(std::lround(canvasSize.x * scale)),
            static_cast<int>(std::lround(canvasSize.y * scale))};
}

Painter::Painter(SDL_Renderer* renderer, const AssetSource& assets)
    : renderer_(renderer), assets_(assets) {
    // Our pictures come premultiplied; keep them so where the renderer can blend them that way.
    const SDL_BlendMode premultipliedBlend = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // Not every renderer accepts a custom blend mode, so a one-pixel texture tries it out. If that
    // fails, straight alpha is used and upload() converts the pictures. This has to be settled
    // before the first upload.
    if (SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_STATIC, 1, 1)) {
        premultiplied_ = SDL_SetTextureBlendMode(probe, premultipliedBlend) == 0;
        SDL_DestroyTexture(probe);
    }
    blendMode_ = premultiplied_ ? premultipliedBlend : SDL_BLENDMODE_BLEND;
    // Solid shapes have no texture and use this draw blend mode, which expects straight alpha.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// The textures belong to the renderer, so the painter must be destroyed before it, and while
// SDL_ttf is still running if fonts are open.
Painter::~Painter() {
    for (auto& [key, t] : sprites_) {
        SDL_DestroyTexture(t.texture);
    }
    for (auto& [key, t] : texts_) {
        SDL_DestroyTexture(t.texture.texture);
    }
    for (auto& [key, f] : fonts_) {
        if (f != nullptr) {
            TTF_CloseFont(f);
        }
    }
}

void Painter::draw(const std::vector<DrawItem>& items, const CanvasLayout& layout, SDL_FPoint shake,
                   const SDL_Rect* clip) {
    ++frame_;
    SDL_SetRenderDrawColor(renderer_, 16, 18, 24, 255);
    if (clip == nullptr) {
        SDL_RenderClear(renderer_);
    } else {
        // SDL_RenderClear ignores the clip rectangle, so a partial redraw fills the area instead,
        // with blending off to overwrite the old pixels.
        SDL_RenderSetClipRect(renderer_, clip);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer_, clip);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    }
    int outputW = 0;
    int outputH = 0;
    SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
    const SDL_Rect output{0, 0, outputW, outputH};
    for (const DrawItem& item : items) {
        if (clip != nullptr) {
            // These bounds leave out the shake. A clipped draw therefore needs a zero shake, or
            // items near the clip's edge could be skipped wrongly.
            const SDL_Rect bounds = itemBounds(item, layout, output);
            if (SDL_HasIntersection(&bounds, clip) == SDL_FALSE) {
                continue;
            }
        }
        if (item.kind == DrawItem::Kind::Image) {
            drawImage(item, layout, shake);
        } else {
            drawText(item, layout, shake);
        }
    }
    if (clip != nullptr) {
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
    // Labels not drawn for a long while are gone or hidden; their textures go too.
    for (auto it = texts_.begin(); it != texts_.end();) {
        // Texts outside the clip are not stamped, so a still label can expire while other areas
        // are redrawn. It is simply rendered again when next needed.
        if (it->second.texture.lastUsed + kTextKeepFrames < frame_) {
            SDL_DestroyTexture(it->second.texture.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    // Runs after the items are drawn, when everything this call used carries the current frame
    // number.
    evict();
}

void Painter::drawImage(const DrawItem& item, const CanvasLayout& layout, SDL_FPoint shake) {
    const Image& image = *item.image;
    const Affine& m = item.toCanvas;
    // The columns (a, b) and (c, d) are the images of the local axes, so their lengths give the
    // size on screen even when the object is turned.
    const float widthPx = length({m.a * item.size.x, m.b * item.size.x}) * layout.scale;
    const float heightPx = length({m.c * item.size.y, m.d * item.size.y}) * layout.scale;
    if (widthPx < 0.5f || heightPx < 0.5f) {
        return;
    }
    const Texture* texture = nullptr;
    if (!image.sprite.empty()) {
        // The texture may differ slightly in size from the target; the exact size is still used
        // for placing, and the renderer resamples.
        texture = sprite(image.sprite.key, quantizedPixels(widthPx), quantizedPixels(heightPx));
        if (texture == nullptr) {
            return;
        }
    }
    float amount = std::clamp(image.fillAmount, 0.f, 1.f);
    // Snaps to the step that itemSignature() hashes, so amounts with the same signature give the
    // same picture.
    amount = std::round(amount / kFillQuantum) * kFillQuantum;
    const SDL_Color color = vertexColor(image.color, texture != nullptr && premultiplied_);
    // Upright images are copied unless the fill is radial. Turned ones without a fill use the
    // renderer's rotation. Radial fills, turned fills, turned solid rectangles, and skewed or
    // mirrored images end up as triangles.
    if (image.fillMethod != FillMethod::Radial360 &&
        drawUpright(item, layout, shake, texture, color, amount)) {
        return;
    }
    if (image.fillMethod == FillMethod::None && texture != nullptr &&
        drawTurned(item, layout, shake, *texture, color, widthPx, heightPx)) {
        return;
    }
    // Kept between calls to reuse its memory; fillTriangles() empties it first.
    static thread_local std::vector<Vec2> uv;
    fillTriangles(image.fillMethod, image.fillMethod == FillMethod::None ? 1.f : amount, uv);
    vertices_.clear();
    for (const Vec2& p : uv) {
        const Vec2 local{item.min.x + p.x * item.size.x, item.min.y + p.y * item.size.y};
        SDL_FPoint at = layout.toPixels(m.apply(local));
        at.x += shake.x;
        at.y += shake.y;
        // Fill coordinates run upwards while texture rows run downwards, hence 1 - p.y.
        vertices_.push_back({at, color, {p.x, 1 - p.y}});
    }
    SDL_RenderGeometry(renderer_, texture != nullptr ? texture->texture : nullptr, vertices_.data(),
                       static_cast<int>(vertices_.size()), nullptr, 0);
}

bool Painter::drawUpright(const DrawItem& item, const CanvasLayout& layout, SDL_FPoint shake,
                          const Texture* texture, SDL_Color color, float amount) {
    // Unturned pictures take the renderer's blit path, much cheaper than triangles in software.
    const Affine& m = item.toCanvas;
    // Any turn, skew or mirroring is declined here and left to the other paths.
    if (std::fabs(m.b) > 1e-4f || std::fabs(m.c) > 1e-4f || m.a <= 0 || m.d <= 0) {
        return false;
    }
    const Image& image = *item.image;
    float u1 = 1;
    float v1 = 1;
    if (image.fillMethod == FillMethod::Horizontal) {
        u1 = amount;
    } else if (image.fillMethod == FillMethod::Vertical) {
        v1 = amount;
    }
    const SDL_FPoint low = layout.toPixels(m.apply(item.min));
    const SDL_FPoint high =
        layout.toPixels(m.apply({item.min.x + item.size.x * u1, item.min.y + item.size.y * v1}));
    // The canvas has y upwards and the screen downwards, so the high corner supplies the top edge.
    // A partial fill has already pulled that corner in through u1 or v1.
    const SDL_FRect target{low.x + shake.x, high.y + shake.y, high.x - low.x, low.y - high.y};
    if (texture == nullptr) {
        SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(renderer_, &target);
        return true;
    }
    // Cached textures are shared by items of different colours, so the tint is set again before
    // each copy.
    SDL_SetTextureColorMod(texture->texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture->texture, color.a);
    // Fills keep the part of the picture nearest their origin (left, bottom).
    const SDL_Rect source{
        0, static_cast<int>(std::lround(static_cast<float>(texture->height) * (1 - v1))),
        static_cast<int>(std::lround(static_cast<float>(texture->width) * u1)),
        static_cast<int>(std::lround(static_cast<float>(texture->height) * v1))};
    // Too thin a fill covers no texture column or row. Returning true tells drawImage() that the
    // item is done, so it does not go on to triangles.
    if (source.w <= 0 || source.h <= 0) {
        return true;
    }
    SDL_RenderCopyF(renderer_, texture->texture, &source, &target);
    return true;
}

bool Painter::drawTurned(const DrawItem& item, const CanvasLayout& layout, SDL_FPoint shake,
                         const Texture& texture, SDL_Color color, float widthPx, float heightPx) {
    // A turned, unskewed, unmirrored picture goes through the renderer's own rotation, which every
    // backend draws the same way (the software renderer's textured triangles mirror quarter turns).
    const Affine& m = item.toCanvas;
    // The determinant is zero or negative for a flat or mirrored picture. The dot product is zero
    // when the axes are perpendicular, and its tolerance is relative so that scale does not
    // matter.
    const float cross = m.a * m.d - m.b * m.c;
    const float dot = m.a * m.c + m.b * m.d;
    if (cross <= 0 || std::fabs(dot) > 1e-3f * std::fabs(cross)) {
        return false;
    }
    const Vec2 centre = m.apply({item.min.x + item.size.x / 2, item.min.y + item.size.y / 2});
    const SDL_FPoint at = layout.toPixels(centre);
    const SDL_FRect target{at.x - widthPx / 2 + shake.x, at.y - heightPx / 2 + shake.y, widthPx,
                           heightPx};
    // The canvas turns counter-clockwise with y upwards; the renderer turns clockwise on screen.
    const double degrees = -std::atan2(m.b, m.a) * 180.0 / 3.14159265358979323846;
    SDL_SetTextureColorMod(texture.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(texture.texture, color.a);
    // Without a given centre the renderer turns the target about its middle, which is why the
    // target was placed around the item's centre. A quarter turn has a = 0 and b = 1, giving -90
    // degrees.
    SDL_RenderCopyExF(renderer_, texture.texture, nullptr, &target, degrees, nullptr,
                      SDL_FLIP_NONE);
    return true;
}

void Painter::drawText(const DrawItem& item, const CanvasLayout& layout, SDL_FPoint shake) {
    const Text& label = *item.text;
    const Affine& m = item.toCanvas;
    const float unitsX = length({m.a, m.b}) * layout.scale; // pixels per local unit
    const float unitsY = length({m.c, m.d}) * layout.scale;
    const int pixelSize = static_cast<int>(std::lround(label.fontSize * unitsY));
    // Text below 4 pixels is skipped. The check on unitsX also protects the division below.
    if (pixelSize < 4 || unitsX <= 0) {
        return;
    }
    const int wrapWidth = std::max(0, static_cast<int>(item.size.x * unitsX));
    const TextTexture* rendered = text(label, pixelSize, wrapWidth);
    if (rendered == nullptr) {
        return;
    }
    // The texture is measured in pixels; dividing by the scale brings it back to local units,
    // where it is aligned before the transform applies.
    const float w = static_cast<float>(rendered->texture.width) / unitsX;
    const float h = static_cast<float>(rendered->texture.height) / unitsY;
    // Text wider than its rectangle runs over equally on both sides when centred: 120 units in 100
    // start 10 to the left.
    float x = item.min.x + (item.size.x - w) / 2;
    if (label.align == TextAlign::Left) {
        x = item.min.x;
    } else if (label.align == TextAlign::Right) {
        x = item.min.x + item.size.x - w;
    }
    const float y = item.min.y + (item.size.y - h) / 2;
    const SDL_Color color = vertexColor(label.color, premultiplied_);
    if (std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && m.a > 0 && m.d > 0) {
        const SDL_FPoint low = layout.toPixels(m.apply({x, y}));
        const SDL_FPoint high = layout.toPixels(m.apply({x + w, y + h}));
        const SDL_FRect target{low.x + shake.x, high.y + shake.y, high.x - low.x, low.y - high.y};
        // The text was rendered in white, so the colour comes from this tint and a colour change
        // needs no new texture.
        SDL_SetTextureColorMod(rendered->texture.texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(rendered->texture.texture, color.a);
        SDL_RenderCopyF(renderer_, rendered->texture.texture, nullptr, &target);
        return;
    }
    const Vec2 corners[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    // Row 0 of the texture is the top of the text, so the lower corners take v = 1.
    const SDL_FPoint tex[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        SDL_FPoint at = layout.toPixels(m.apply(corners[i]));
        v[i] = {{at.x + shake.x, at.y + shake.y}, color, tex[i]};
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, rendered->texture.texture, v, 4, indices, 6);
}

// Returns a cached sprite or makes one. The pointer stays good while other sprites are added,
// because map entries do not move, but evict() may remove the entry at the end of a later draw().
const Painter::Texture* Painter::sprite(const std::string& key, int width, int height) {
    SpriteKey cacheKey{key, width, height};
    auto it = sprites_.find(cacheKey);
    if (it == sprites_.end()) {
        const auto started = std::chrono::steady_clock::now();
        Picture bitmap = assets_.picture(key, width, height);
        stats_.spriteMilliseconds +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        ++stats_.spritesRendered;
        // A failed picture is not cached, so the source is asked again the next time the item is
        // drawn.
        if (bitmap.width <= 0 || bitmap.height <= 0) {
            return nullptr;
        }
        Texture t =
            upload(bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.width * 4, true);
        if (t.texture == nullptr) {
            return nullptr;
        }
        spriteBytes_ += t.bytes;
        it = sprites_.emplace(std::move(cacheKey), t).first;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

// Keeps one texture per label, found by the label's address. That address is not followed, so a
// new label at an old address is caught by the comparison of contents. Colour is left out of the
// comparison because it is applied as a tint.
const Painter::TextTexture* Painter::text(const Text& label, int pixelSize, int wrapWidth) {
    auto found = texts_.find(&label);
    if (found != texts_.end()) {
        TextTexture& t = found->second;
        if (t.text == label.text && t.pixelSize == pixelSize && t.bold == label.bold &&
            t.align == label.align && t.wrapWidth == wrapWidth) {
            t.texture.lastUsed = frame_;
            return &t;
        }
        // The outdated texture goes before the new one is made. If rendering then fails, no entry
        // remains and the next draw tries again.
        SDL_DestroyTexture(t.texture.texture);
        texts_.erase(found);
    }
    TTF_Font* f = font(pixelSize, label.bold);
    if (f == nullptr) {
        return nullptr;
    }
    int lineWidth = 0;
    int lineHeight = 0;
    TTF_SizeUTF8(f, label.text.c_str(), &lineWidth, &lineHeight);
    const bool wrap =
        label.text.find('\n') != std::string::npos || (wrapWidth > 0 && lineWidth > wrapWidth);
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surface = nullptr;
    if (wrap) {
        // Alignment is a setting of the font, which labels of the same size and weight share, so
        // it is set before each wrapped rendering.
        TTF_SetFontWrappedAlign(f, label.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                   : label.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                     : TTF_WRAPPED_ALIGN_CENTER);
        // With a wrap width of 0 the text breaks at its newlines alone.
        surface = TTF_RenderUTF8_Blended_Wrapped(f, label.text.c_str(), white,
                                                 static_cast<Uint32>(wrapWidth));
    } else {
        surface = TTF_RenderUTF8_Blended(f, label.text.c_str(), white);
    }
    if (surface == nullptr) {
        return nullptr;
    }
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        // Conversion makes a new surface, so the first one is freed whether or not it succeeded.
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = converted;
        if (surface == nullptr) {
            return nullptr;
        }
    }
    ++stats_.textsRendered;
    SDL_LockSurface(surface);
    Texture uploaded = upload(static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h,
                              surface->pitch, false);
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    if (uploaded.texture == nullptr) {
        return nullptr;
    }
    uploaded.lastUsed = frame_;
    TextTexture& t = texts_[&label];
    t = {uploaded, label.text, pixelSize, label.bold, label.align, wrapWidth};
    return &t;
}

// Opens a font once for each size and weight. A failure is cached as null and not retried, and it
// is logged just when it is the very first font asked for.
TTF_Font* Painter::font(int pixelSize, bool bold) {
    const auto key = std::make_pair(pixelSize, bold);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) {
        return it->second;
    }
    const std::string path =
        std::string(kFontDir) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    TTF_Font* f = TTF_OpenFont(path.c_str(), pixelSize);
    if (f == nullptr && fonts_.empty()) {
        logError(std::string("window: cannot open the font ") + path + ": " + TTF_GetError());
    }
    fonts_.emplace(key, f);
    return f;
}

Painter::Texture Painter::upload(std::uint32_t* pixels, int width, int height, int pitch,
                                 bool premultipliedInput) {
    // Rows of a text surface may be padded. The converted copy keeps the padding, so the same
    // pitch fits either source.
    const int rowPixels = pitch / 4;
    // Convert in a copy when the renderer wants the other alpha form.
    std::vector<std::uint32_t> converted;
    const std::uint32_t* source = pixels;
    if (premultipliedInput != premultiplied_) {
        converted.resize(static_cast<std::size_t>(rowPixels) * static_cast<std::size_t>(height));
        for (std::size_t i = 0; i < converted.size(); ++i) {
            const std::uint32_t p = pixels[i];
            const std::uint32_t a = p >> 24;
            auto channel = [&](int shift) -> std::uint32_t {
                const std::uint32_t c = (p >> shift) & 0xff;
                if (premultiplied_) {
                    // Adding 127 rounds to nearest: 200 at alpha 128 becomes 100.
                    return (c * a + 127) / 255;
                }
                // The reverse step divides by alpha: 100 at alpha 128 becomes 199. Alpha 0 would
                // divide by zero and gives black, and the cap holds colours brighter than their
                // alpha to 255.
                return a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a);
            };
            converted[i] = (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
        }
        source = converted.data();
    }
    Texture t;
    t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  width, height);
    if (t.texture == nullptr) {
        logWarning(std::string("window: cannot create a texture: ") + SDL_GetError());
        return t;
    }
    SDL_UpdateTexture(t.texture, nullptr, source, pitch);
    // The blend mode has to match the alpha form of the pixels just uploaded.
    SDL_SetTextureBlendMode(t.texture, blendMode_);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    t.width = width;
    t.height = height;
    t.bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    t.lastUsed = frame_;
    return t;
}

void Painter::evict() {
    if (spriteBytes_ <= kSpriteBudgetBytes) {
        return;
    }
    std::vector<std::map<SpriteKey, Texture>::iterator> unused;
    for (auto it = sprites_.begin(); it != sprites_.end(); ++it) {
        // Sprites used by the draw() in progress are kept even if they alone exceed the budget.
        if (it->second.lastUsed != frame_) {
            unused.push_back(it);
        }
    }
    std::sort(unused.begin(), unused.end(),
              [](auto a, auto b) { return a->second.lastUsed < b->second.lastUsed; });
    // Goes from the longest unused onwards. Erasing one map entry leaves the other collected
    // iterators valid.
    for (auto it : unused) {
        if (spriteBytes_ <= kSpriteKeepBytes) {
            break;
        }
        // The byte count and the texture are handled first, since erasing the entry makes the
        // iterator unusable.
        spriteBytes_ -= it->second.bytes;
        SDL_DestroyTexture(it->second.texture);
        sprites_.erase(it);
    }
}

} // namespace engine::sdl
