#pragma once
// The two kinds of frame a connection carries. Messages of the protocol travel as text frames;
// binary frames carry payloads a service reads itself (such as audio).

#include <string>
#include <string_view>
#include <utility>

namespace protocol {

/// A WebSocket text or binary message.
enum class FrameKind { Text, Binary };

/// The in-memory network carries only bytes: a binary frame travels there behind this first
/// byte, which no text frame of the protocol starts with (they start with '{').
inline constexpr char kMemoryBinaryTag = '\0';

/// A frame as the in-memory network carries it.
inline std::string toMemoryFrame(FrameKind kind, std::string_view bytes) {
    if (kind == FrameKind::Text)
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 1);
    out.push_back(kMemoryBinaryTag);
    out.append(bytes);
    return out;
}

/// The kind of an in-memory frame and its payload.
inline std::pair<FrameKind, std::string_view> fromMemoryFrame(std::string_view frame) {
    if (!frame.empty() && frame.front() == kMemoryBinaryTag)
        return {FrameKind::Binary, frame.substr(1)};
    return {FrameKind::Text, frame};
}

} // namespace protocol
