#pragma once
// The profile pictures of sandbox identities: drawn from the identity's id, so the same id always
// looks the same and nothing needs to be stored.

#include <string>
#include <string_view>

#include "server/social/png.h"

namespace server::social {

/// Sizes a picture may be asked for, in pixels per side.
inline constexpr int kMinPictureSide = 16;
inline constexpr int kMaxPictureSide = 512;

/// A coloured disc split into wedges around a smaller disc, colours and wedges chosen by the id;
/// width and height are clamped to [kMinPictureSide, kMaxPictureSide].
RgbImage drawPicture(std::string_view id, int width, int height);

/// drawPicture as a PNG file.
std::string picturePng(std::string_view id, int width, int height);

} // namespace server::social
