#pragma once
// The game's procedural art as the window's asset source.

#include "platform/engine/sdl/asset_source.h"

namespace engine {
class PictureDownloads;
}

/// Pictures drawn and sounds synthesised by the art library, and the pictures downloaded by
/// address (drawn round, as avatars are).
class ArtAssets : public engine::sdl::AssetSource {
public:
    /// `downloads` (not owned, may be null) must outlive the window.
    explicit ArtAssets(const engine::PictureDownloads* downloads = nullptr)
        : downloads_(downloads) {}

    engine::sdl::Picture picture(std::string_view key, int widthPx, int heightPx) const override;
    engine::sdl::SoundClip sound(std::string_view key) const override;
    std::vector<std::string> soundKeys() const override;

private:
    const engine::PictureDownloads* downloads_;
};
