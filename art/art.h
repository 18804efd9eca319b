#pragma once
// Procedural pictures and sounds of the game client. Everything is drawn or synthesised in code
// at the requested size: no image or sound files. This library knows neither SDL nor the engine
// layer; it only turns keys (see sprite_keys.h and sound_keys.h) into pixels and samples.
//
// Dice skins and face sets: dice skin k (0..5) rolls in its own colours. Face sets 1..5 belong
// to skins 0..4. Skin 5 has no face set of its own in the game rules; its face is the classic
// pip layout in skin 5's colours, drawn as face set 6 ("dice/face/6/<face>"), so a roll in skin 5
// ends on a face that matches its animation. diceFaceSetOfSkin() in sprite_keys.h gives the set.
//
// Placing pictures: pictures with a design box (pawns, dice, avatars, emoji, icons) are drawn
// centred and uniformly scaled into the requested size, so ask for a square. A pawn stands on
// its base: the centre of the base disc is at 50% of the width and 86% of the height, which is
// the point to put on a square's centre. Board pictures map grid cells to the whole picture
// (cell (c, r) spans c/15 .. (c+1)/15 of the width), so board_grid.h places squares on them.
// UI pieces (ui/...) are drawn for the exact size asked and keep a small transparent margin
// for their soft shadow.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace art {

/// Premultiplied ARGB32 pixels (cairo's format), row-major, stride = width.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

/// Draws the picture named by key at the given pixel size. Unknown key: a magenta
/// placeholder (and returns false from hasSprite).
Bitmap renderSprite(std::string_view key, int widthPx, int heightPx);
/// True when key names a picture of the catalogue.
bool hasSprite(std::string_view key);
/// The whole catalogue, sorted.
std::vector<std::string> spriteKeys();

/// Mono 16-bit PCM.
struct Sound {
    int sampleRate = 44100;
    std::vector<int16_t> samples;
};

/// Synthesises the sound named by key; an unknown key gives an empty sound.
Sound synthesizeSound(std::string_view key);
/// Every sound key, sorted.
std::vector<std::string> soundKeys();

/// A point of the board picture in grid cells: (0, 0) is the top-left corner of the picture,
/// (15, 15) the bottom-right one, so (c + 0.5, r + 0.5) is the centre of cell (c, r).
struct GridPoint {
    double column = 0;
    double row = 0;
};

/// Centres of the four pawn circles of the yard of a display position (0 bottom-left,
/// 1 top-left, 2 top-right, 3 bottom-right) in the unrotated board picture.
std::array<GridPoint, 4> yardSpots(int displayPosition);

/// A rectangle in a picture's pixels, measured from its top-left corner.
struct PixelBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

/// Where the body of a panel picture ("ui/panel", "ui/panel_dark") of w by h pixels lies: the
/// rest is the margin of its soft shadow.
PixelBox panelFace(double w, double h);

/// The parts of a window picture ("ui/window") of w by h pixels: its header band and the room
/// for content below it, inside the border.
struct WindowArea {
    PixelBox header;
    PixelBox content;
};
WindowArea windowArea(double w, double h);

} // namespace art
