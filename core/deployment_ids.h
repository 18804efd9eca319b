#pragma once
// Identifiers of the outside services that belong to a deployment, not to the code: read from
// the environment, checked against their form, replaced by a default when missing or malformed.

#include <string>
#include <string_view>

namespace deployment {

/// The shape a deployment identifier must have.
enum class IdForm {
    PackageName, ///< reverse-domain, 22 characters: letters, digits, '_' in dot-separated parts
    TitleId,     ///< 5 upper-case hexadecimal characters
    Guid,        ///< 8-4-4-4-12 hexadecimal digits
    WebAddress,  ///< "https://host/..." of printable characters, at most 512
};

/// True when `value` has the shape `form` requires.
bool matchesForm(std::string_view value, IdForm form);

/// The value of the environment variable `variable` when it has the shape `form`; otherwise
/// `fallback`. A set but malformed value is logged (by variable name only).
std::string readId(const char* variable, IdForm form, std::string_view fallback);

// Environment variables and the defaults used without them.
inline constexpr const char* kPackageNameVariable = "MARBOLT_ANDROID_PACKAGE_NAME";
inline constexpr const char* kTitleIdVariable = "MARBOLT_TITLE_ID";
inline constexpr const char* kRoomsAppIdVariable = "MARBOLT_ROOMS_APP_ID";
inline constexpr const char* kChatAppIdVariable = "MARBOLT_CHAT_APP_ID";
inline constexpr const char* kMoreGamesVariable = "MARBOLT_MORE_GAMES_URL";
inline constexpr std::string_view kDefaultPackageName = "com.marbolt.ludoonline";
inline constexpr std::string_view kDefaultTitleId = "4D4B1";
inline constexpr std::string_view kDefaultRoomsAppId = "6d61726c-0000-4000-8000-000000000001";
inline constexpr std::string_view kDefaultChatAppId = "6d61726c-0000-4000-8000-000000000002";
inline constexpr std::string_view kDefaultMoreGames =
    "https://play.google.com/store/apps/developer?id=Marbolt";

} // namespace deployment
