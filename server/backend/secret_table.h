#pragma once
// Expiring bearer secrets kept by hash: session tickets (many per account, all dropped when the
// password changes) and recovery tokens (single use). Expiry is wall-clock time since 1970 as a
// server::Time (Clock::unixSeconds), because tickets outlive a restart of the server.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/backend/secret.h"
#include "server/core/clock.h"

namespace server::backend {

/// One stored secret: what it opens and until when. The plain secret is not part of it.
struct ExpiringSecret {
    SecretHash hash;
    std::string owner; ///< account id
    Time expires{0};   ///< wall-clock; live while now < expires

    bool liveAt(Time now) const { return now < expires; }
};

/// A secret just made: the text goes to the player once, the record to the store.
struct IssuedSecret {
    std::string text;
    ExpiringSecret record;
};

/// Draws a new secret for `owner` and its stored record.
IssuedSecret issueSecret(const SecretHasher& hasher, std::string owner, Time expires);

/// Live secrets in memory, looked up by the hash of the presented text.
class SecretTable {
public:
    explicit SecretTable(SecretHasher hasher) : hasher_(std::move(hasher)) {}

    /// A new secret for `owner`, valid until `expires`; returns its text.
    std::string issue(std::string owner, Time expires);
    /// The owner of a live secret; nullopt when unknown or expired.
    std::optional<std::string> find(std::string_view secret, Time now) const;
    /// Like find, but the secret is gone afterwards, used or not (single-use tokens).
    std::optional<std::string> consume(std::string_view secret, Time now);
    /// Drops one secret (sign-out).
    void revoke(std::string_view secret);
    /// Drops every secret of `owner` (password changed or recovered); returns how many.
    std::size_t revokeOwner(std::string_view owner);
    /// Drops expired secrets; returns how many.
    std::size_t forgetExpired(Time now);

    std::size_t size() const { return records_.size(); }

private:
    SecretHasher hasher_;
    std::unordered_map<SecretHash, ExpiringSecret, SecretHashKey> records_;
};

} // namespace server::backend
