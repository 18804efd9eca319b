#pragma once
// How much room properties weigh against kMaxRoomPropertyBytes and kMaxLobbyPropertyBytes. The
// server and the client bindings count with these same functions.

#include <cstddef>
#include <string>

#include "protocol/messages.h"

namespace protocol {

/// One property: its key's bytes plus its text's bytes, or 4 for an integer.
inline std::size_t propertyBytes(const std::string& key, const PropertyValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return key.size() + (text ? text->size() : sizeof(int32_t));
}

/// All of the given properties.
inline std::size_t propertyBytes(const Properties& props) {
    std::size_t total = 0;
    for (const auto& [key, value] : props)
        total += propertyBytes(key, value);
    return total;
}

/// Only the properties whose keys are in lobbyKeys (any container of keys with count()).
template <typename Keys>
std::size_t lobbyPropertyBytes(const Properties& props, const Keys& lobbyKeys) {
    std::size_t total = 0;
    for (const auto& [key, value] : props)
        if (lobbyKeys.count(key))
            total += propertyBytes(key, value);
    return total;
}

} // namespace protocol
