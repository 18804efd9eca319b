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

/// What a valid token says. Tokens the backend mints for a session also name the session, when
/// it was minted and the key that signed it; those of older tools leave them empty.
struct TokenClaims {
    std::string user;
    std::string purpose;
    int64_t expiresUnix = 0;
    std::string session;    ///< the login session it came from; empty for a tool's token
    int64_t issuedUnix = 0; ///< 0 for a tool's token
    std::string keyId;      ///< of the key that signed it; empty for a tool's token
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
/// Signs a token that also names its session, its minting time and the key's id (`claims`
/// keyId is ignored: the key's own id goes in).
std::string signSessionToken(const TokenKey& key, const TokenClaims& claims);
/// A short public name of the key (8 hex characters of its hash): a token says which key
/// signed it, so a rotated key's tokens are refused as such rather than as forgeries.
std::string keyIdOf(const TokenKey& key);

/// Checks the key id (when the token has one), the MAC, then the purpose, the user and the
/// expiry, in that order.
std::variant<TokenClaims, protocol::ErrorCode>
verifyToken(const TokenKey& key, std::string_view token, std::string_view expectedUser,
            std::string_view expectedPurpose, int64_t nowUnix);

} // namespace server
