#pragma once
// Error codes carried by "error" and "failed" frames. The numbers are part of the wire format:
// append new codes, never renumber.

#include <string_view>

namespace protocol {

/// Why the server refused a frame, an operation or a connection.
enum class ErrorCode : int {
    None = 0,
    // frames
    MalformedFrame = 1, ///< not a JSON object
    UnknownOperation = 2,
    BadField = 3, ///< a field is missing, of the wrong type or out of range
    FrameTooLarge = 4,
    RateLimited = 5, ///< too many messages, or too many failed attempts at room names
    // identity
    NotAuthenticated = 10, ///< an operation before "hello"
    TokenMissing = 11,
    TokenInvalid = 12, ///< not signed by this server, or damaged
    TokenExpired = 13,
    TokenWrongUser = 14,
    TokenWrongPurpose = 15,
    VersionMismatch = 16,
    TooManyConnections = 17,
    AlreadyAuthenticated = 18,
    // rooms
    NoMatch = 20, ///< random join found no open room with a free place
    RoomMissing = 21,
    RoomFull = 22,
    RoomClosed = 23,
    NameTaken = 24,
    NotInRoom = 25,
    AlreadyInRoom = 26,
    NotInLobby = 27,
    // connection
    HandshakeTimeout = 30,
    IdleTimeout = 31,
    ServerShutdown = 32,
};

/// Stable lower-case name of a code, for logs and messages.
std::string_view errorName(ErrorCode code);

} // namespace protocol
