#pragma once
// The game's procedural art as the window's asset source.

#include "platform/engine/sdl/asset_source.h"

/// Pictures drawn and sounds synthesised by the art library.
class ArtAssets : public engine::sdl::AssetSource {
public:
    engine::sdl::Picture picture(std::string_view key, int widthPx, int heightPx) const override;
    engine::sdl::SoundClip sound(std::string_view key) const override;
    std::vector<std::string> soundKeys() const override;
};
