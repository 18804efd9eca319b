#pragma once
// Where the window gets the pictures and sounds that sprites and clips name. The program hands
// one in, so this backend knows nothing of the game's own art.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::sdl {

/// Premultiplied ARGB32 pixels, row-major, stride = width. 0x0 when there is no picture.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

/// Mono 16-bit PCM. No samples when there is no sound.
struct SoundClip {
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;
};

/// Makes pictures and sounds by key. Must outlive the window that uses it.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    /// The picture named by key at this size in pixels.
    virtual Picture picture(std::string_view key, int widthPx, int heightPx) const = 0;
    /// The sound named by key.
    virtual SoundClip sound(std::string_view key) const = 0;
    /// Every sound key, made ahead while the window is idle.
    virtual std::vector<std::string> soundKeys() const = 0;
};

} // namespace engine::sdl
