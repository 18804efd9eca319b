/*
 * Serves the window's picture and sound requests from two sources: keys of downloaded pictures go
 * to the download store, and everything else is generated by the art library.
 */
#include "art_assets.h"

#include "art/art.h"
#include "platform/engine/pictures/picture_downloads.h"

engine::sdl::Picture ArtAssets::picture(std::string_view key, int widthPx, int heightPx) const {
    if (engine::PictureDownloads::isDownloadedKey(key)) {
        const engine::PicturePixels* pixels = downloads_ ? downloads_->pixels(key) : nullptr;
        // No store, or no pixels for this key, gives an empty picture and not a drawn substitute.
        if (pixels == nullptr) {
            return {};
        }
        engine::PicturePixels fitted = engine::fitPicture(*pixels, widthPx, heightPx, true);
        return {fitted.width, fitted.height, std::move(fitted.pixels)};
    }
    art::Bitmap bitmap = art::renderSprite(key, widthPx, heightPx);
    // The pixel buffer is moved, not copied.
    return {bitmap.width, bitmap.height, std::move(bitmap.pixels)};
}

engine::sdl::SoundClip ArtAssets::sound(std::string_view key) const {
    art::Sound sound = art::synthesizeSound(key);
    return {sound.sampleRate, std::move(sound.samples)};
}

std::vector<std::string> ArtAssets::soundKeys() const {
    return art::soundKeys();
}
