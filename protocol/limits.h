#pragma once
// Sizes both ends of the wire agree on. The server refuses what goes past them; the client
// bindings check the same numbers before sending, so a legal call never costs the connection.

#include <cstddef>

namespace protocol {

/// Largest frame a client may send, in bytes, newlines included. A bigger frame is refused with
/// the fatal error FrameTooLarge, so the clients start a new frame before reaching it, and a
/// single message that cannot fit one frame is refused locally.
inline constexpr std::size_t kMaxFrameBytes = 16 * 1024;

/// Largest frame a client accepts from the server. Server frames carry whole room states and the
/// whole room list on joining the lobby (kMaxLobbyPropertyBytes per room), so they are not bound
/// by kMaxFrameBytes.
inline constexpr std::size_t kMaxServerFrameBytes = 64 * 1024 * 1024;

/// Room, channel and property names, and user ids: 1 to this many bytes.
inline constexpr std::size_t kMaxNameBytes = 64;
/// Properties a room may hold, and lobby keys a room may expose.
inline constexpr std::size_t kMaxPropertyCount = 64;
/// Largest text value of a room property.
inline constexpr std::size_t kMaxTextValueBytes = 8192;
/// Largest size of all properties of one room, counted by protocol::propertyBytes (key bytes plus
/// text bytes, or 4 for an integer). Every joiner gets the whole set, so it stays small.
inline constexpr std::size_t kMaxRoomPropertyBytes = 16 * 1024;
/// Largest size of the lobby-exposed properties of one room, counted the same way. Every lobby
/// member gets them for every visible room: 1 000 rooms make a list of at most about 2 MB.
inline constexpr std::size_t kMaxLobbyPropertyBytes = 2 * 1024;
/// Largest status message shown beside a presence status.
inline constexpr std::size_t kMaxStatusMessageBytes = 256;
/// Largest private message.
inline constexpr std::size_t kMaxPrivateMessageBytes = 4096;

} // namespace protocol
