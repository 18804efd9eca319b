#pragma once
// Pictures that arrive at run time (advert creatives) as PNG files, drawn under a sprite key
// like the procedural art. Thread-safe: the window draws them on its own schedule.

#include <cairo.h>

#include <string>
#include <string_view>

namespace art {

/// Sprite keys of stored pictures start with this.
inline constexpr std::string_view kRemotePrefix = "remote/";

/// Keeps the PNG under `key` (which starts with kRemotePrefix), replacing what it held.
void storeRemotePicture(const std::string& key, std::string png);
/// True when a picture is kept under key.
bool hasRemotePicture(std::string_view key);
/// Draws the picture of key scaled to cover width x height; false when none is kept or the file
/// does not decode.
bool drawRemotePicture(cairo_t* cr, std::string_view key, int width, int height);

} // namespace art
