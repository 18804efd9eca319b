#pragma once
// Draws a draw list with an SDL renderer: pictures from the asset source made at their real
// pixel size and cached, texts rendered with SDL_ttf and cached per label, fills and rotations
// through SDL_RenderGeometry.

#include "platform/engine/sdl/asset_source.h"
#include "platform/engine/sdl/draw_list.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace engine::sdl {

/// Where the 720x1280 canvas lands in the window's pixels: uniformly scaled, centred, y flipped.
struct CanvasLayout {
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;
    Vec2 canvasSize{720, 1280};

    /// Fits the canvas into an output of this many pixels.
    static CanvasLayout fit(Vec2 canvas, int outputWidth, int outputHeight);
    SDL_FPoint toPixels(Vec2 canvasPoint) const {
        return {offsetX + canvasPoint.x * scale, offsetY + (canvasSize.y - canvasPoint.y) * scale};
    }
    Vec2 toCanvas(float pixelX, float pixelY) const {
        return {(pixelX - offsetX) / scale, canvasSize.y - (pixelY - offsetY) / scale};
    }
    SDL_Rect viewport() const;
};

/// Counters of what the painter did, for the benchmark trace.
struct PainterStats {
    int spritesRendered = 0;
    double spriteMilliseconds = 0;
    int textsRendered = 0;
};

/// Owns the textures of one renderer.
class Painter {
public:
    Painter(SDL_Renderer* renderer, const AssetSource& assets);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    /// Clears the output and draws the items; `shake` moves everything by some pixels. With a
    /// clip rectangle only that part is cleared and redrawn, the rest of the output is kept.
    void draw(const std::vector<DrawItem>& items, const CanvasLayout& layout, SDL_FPoint shake,
              const SDL_Rect* clip = nullptr);
    const PainterStats& stats() const { return stats_; }
    bool premultiplied() const { return premultiplied_; }

private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::size_t bytes = 0;
        std::uint64_t lastUsed = 0;
    };
    struct TextTexture {
        Texture texture;
        std::string text;
        int pixelSize = 0;
        bool bold = false;
        TextAlign align = TextAlign::Center;
        int wrapWidth = 0;
    };
    using SpriteKey = std::tuple<std::string, int, int>;

    void drawImage(const DrawItem& item, const CanvasLayout& layout, SDL_FPoint shake);
    /// Draws an unturned picture with a plain blit; false when it is turned or mirrored.
    bool drawTurned(const DrawItem& item, const CanvasLayout& layout, SDL_FPoint shake,
                    const Texture& texture, SDL_Color color, float widthPx, float heightPx);
    bool drawUpright(const DrawItem& item, const CanvasLayout& layout, SDL_FPoint shake,
                     const Texture* texture, SDL_Color color, float amount);
    void drawText(const DrawItem& item, const CanvasLayout& layout, SDL_FPoint shake);
    const Texture* sprite(const std::string& key, int width, int height);
    const TextTexture* text(const Text& label, int pixelSize, int wrapWidth);
    TTF_Font* font(int pixelSize, bool bold);
    /// A texture from ARGB32 pixels, premultiplied or not.
    Texture upload(std::uint32_t* pixels, int width, int height, int pitch,
                   bool premultipliedInput);
    void evict();

    SDL_Renderer* renderer_;
    const AssetSource& assets_;
    bool premultiplied_ = false;
    SDL_BlendMode blendMode_ = SDL_BLENDMODE_BLEND;
    std::map<SpriteKey, Texture> sprites_;
    std::size_t spriteBytes_ = 0;
    std::unordered_map<const Text*, TextTexture> texts_;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::uint64_t frame_ = 0;
    std::vector<SDL_Vertex> vertices_;
    PainterStats stats_;
};

/// Rounds a pixel size to a short ladder of sizes, so a scale animation reuses a few textures.
int quantizedPixels(float pixels);

} // namespace engine::sdl
