#pragma once
// Checks of room properties, shared by lane 0 (creates) and the room lanes (changes).

#include <set>
#include <string>

#include "protocol/limits.h"
#include "protocol/messages.h"
#include "protocol/property_bytes.h"
#include "server/core/validation.h"

namespace server {

inline bool validProperty(const std::string& key, const protocol::PropertyValue& value) {
    if (!isValidName(key))
        return false;
    if (const auto* text = std::get_if<std::string>(&value))
        return text->size() <= kMaxTextValueBytes;
    return true;
}

/// Why props (with these lobby keys) cannot be a room's, or "" when they can.
inline std::string overWeight(const protocol::Properties& props,
                              const std::set<std::string>& lobbyKeys) {
    if (props.size() > kMaxPropertyCount)
        return "too many properties: at most " + std::to_string(kMaxPropertyCount);
    if (protocol::propertyBytes(props) > protocol::kMaxRoomPropertyBytes)
        return "room properties may weigh at most " +
               std::to_string(protocol::kMaxRoomPropertyBytes) + " bytes (keys and texts)";
    if (protocol::lobbyPropertyBytes(props, lobbyKeys) > protocol::kMaxLobbyPropertyBytes)
        return "lobby-visible properties may weigh at most " +
               std::to_string(protocol::kMaxLobbyPropertyBytes) + " bytes (keys and texts)";
    return {};
}

} // namespace server
