#pragma once
// Which multiplayer tokens died with their session. A password change or recovery ends every
// session of the account, so the backend records "every session of account A that minted its
// tokens at or before T is over", and the rooms and chat hello refuse such tokens. Kept in a
// file of the data folder, so a restart does not bring the sessions back; an entry is dropped
// once every token it could refuse has expired anyway. Thread-safe: the backend writes from
// its store thread, the core reads on its strand.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "server/identity/token.h"

namespace server {

/// The accounts whose older sessions are revoked, with the time of the revocation.
class SessionRevocations {
public:
    /// `file` empty keeps everything in memory. `keepSeconds` is the longest lifetime of a
    /// session token. Throws std::runtime_error when the file exists but cannot be read.
    explicit SessionRevocations(std::filesystem::path file = {}, int64_t keepSeconds = 2 * 3600);

    /// Ends every session of `account` whose tokens were minted at or before `unixSeconds`.
    /// Durable when it returns (the file is flushed to disk); throws when it cannot be.
    void revokeUpTo(const std::string& account, int64_t unixSeconds);
    /// The time up to which the account's sessions are revoked, or 0.
    int64_t revokedUpTo(const std::string& account) const;
    /// True when the token came from a session that was revoked. Tokens of tools, which name no
    /// session, are never revoked.
    bool revoked(const TokenClaims& claims) const;

    /// The file of a data folder.
    static std::filesystem::path fileIn(const std::filesystem::path& dataDir);

private:
    void rewrite(int64_t now);

    std::filesystem::path file_;
    int64_t keepSeconds_;
    mutable std::mutex mutex_;
    std::map<std::string, int64_t, std::less<>> revokedUpTo_;
};

} // namespace server
