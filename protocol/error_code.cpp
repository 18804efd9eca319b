/*
 * Maps each protocol error code to a fixed text through one switch, keeping no state.
 */
#include "protocol/error_code.h"

namespace protocol {

// The views point at string literals, so they stay valid for the whole run and callers may keep
// them.
std::string_view errorName(ErrorCode code) {
    // There is no default case, so a compiler with switch warnings on can point out an enumerator
    // added without a name.
    switch (code) {
    case ErrorCode::None:
        return "none";
    case ErrorCode::MalformedFrame:
        return "malformed_frame";
    case ErrorCode::UnknownOperation:
        return "unknown_operation";
    case ErrorCode::BadField:
        return "bad_field";
    case ErrorCode::FrameTooLarge:
        return "frame_too_large";
    case ErrorCode::RateLimited:
        return "rate_limited";
    case ErrorCode::NotAuthenticated:
        return "not_authenticated";
    case ErrorCode::TokenMissing:
        return "token_missing";
    case ErrorCode::TokenInvalid:
        return "token_invalid";
    case ErrorCode::TokenExpired:
        return "token_expired";
    case ErrorCode::TokenWrongUser:
        return "token_wrong_user";
    case ErrorCode::TokenWrongPurpose:
        return "token_wrong_purpose";
    case ErrorCode::VersionMismatch:
        return "version_mismatch";
    case ErrorCode::TooManyConnections:
        return "too_many_connections";
    case ErrorCode::AlreadyAuthenticated:
        return "already_authenticated";
    case ErrorCode::NoMatch:
        return "no_match";
    case ErrorCode::RoomMissing:
        return "room_missing";
    case ErrorCode::RoomFull:
        return "room_full";
    case ErrorCode::RoomClosed:
        return "room_closed";
    case ErrorCode::NameTaken:
        return "name_taken";
    case ErrorCode::NotInRoom:
        return "not_in_room";
    case ErrorCode::AlreadyInRoom:
        return "already_in_room";
    case ErrorCode::NotInLobby:
        return "not_in_lobby";
    case ErrorCode::HandshakeTimeout:
        return "handshake_timeout";
    case ErrorCode::IdleTimeout:
        return "idle_timeout";
    case ErrorCode::ServerShutdown:
        return "server_shutdown";
    }
    // Reached for a number outside the enum, such as 9 cast from a newer peer's frame. It differs
    // from "unknown_operation", which is a code of its own.
    return "unknown";
}

} // namespace protocol
