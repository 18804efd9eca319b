#pragma once
// Tokens the server accepts: a user id, a purpose and an expiry, with a MAC under the server's
// key. The backend (and, until it exists, tests and tools) mints them with signToken.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/error_code.h"

namespace server {

/// Purpose of the tokens that open rooms and chat connections.
inline constexpr std::string_view kMultiplayerPurpose = "multiplayer";

/// The server's secret MAC key.
struct TokenKey {
    std::array<unsigned char, 32> bytes{};
};

/// What a valid token says.
struct TokenClaims {
    std::string user;
    std::string purpose;
    int64_t expiresUnix = 0;
};

/// Reads DIR/server.key, or creates it (random, mode 0600) on first start. A missing DIR is
/// made 0700; an existing one keeps its mode but must not be writable by group or others.
/// Throws std::runtime_error when it cannot.
TokenKey loadOrCreateKey(const std::filesystem::path& dataDir);
/// Reads DIR/server.key and never makes one: for tools that sign tokens for a running server.
/// Throws std::runtime_error when the key is missing or unfit.
TokenKey loadKey(const std::filesystem::path& dataDir);
/// A fresh random key, for tests.
TokenKey randomKey();

/// Signs (user, purpose, expiry) with the key.
std::string signToken(const TokenKey& key, std::string_view user, std::string_view purpose,
                      int64_t expiresUnix);

/// Checks the MAC, then the purpose, the user and the expiry, in that order.
std::variant<TokenClaims, protocol::ErrorCode>
verifyToken(const TokenKey& key, std::string_view token, std::string_view expectedUser,
            std::string_view expectedPurpose, int64_t nowUnix);

} // namespace server
