#pragma once
// Shapes of names that come from clients.

#include <string_view>

#include "protocol/limits.h"

namespace server {

inline constexpr std::size_t kMaxNameBytes = protocol::kMaxNameBytes;
inline constexpr std::size_t kMaxPropertyCount = protocol::kMaxPropertyCount;
inline constexpr std::size_t kMaxTextValueBytes = protocol::kMaxTextValueBytes;

/// Room, channel and property names: 1 to 64 bytes, no control characters.
inline bool isValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes)
        return false;
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

/// User ids: 1 to 64 of letters, digits and "_-.@", so they are safe in logs and channel names.
inline bool isValidUserId(std::string_view user) {
    if (user.empty() || user.size() > kMaxNameBytes)
        return false;
    for (const char c : user) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '@';
        if (!ok)
            return false;
    }
    return true;
}

/// Application versions: 1 to 16 printable characters.
inline bool isValidVersion(std::string_view version) {
    if (version.empty() || version.size() > 16)
        return false;
    for (const char c : version)
        if (c <= ' ' || c >= 0x7f)
            return false;
    return true;
}

} // namespace server
