/*
 * Keeps records in a map keyed by the secret's hash, so each presented text is hashed before it is
 * looked up or dropped. The table reads no clock and takes no lock: callers pass `now` and must
 * keep calls from different threads apart.
 */
#include "server/backend/secret_table.h"

#include <utility>

namespace server::backend {

IssuedSecret issueSecret(const SecretHasher& hasher, std::string owner, Time expires) {
    IssuedSecret issued;
    issued.text = newSecret();
    // The text must be set before this line, which hashes it.
    issued.record = ExpiringSecret{hasher.hash(issued.text), std::move(owner), expires};
    return issued;
}

std::string SecretTable::issue(std::string owner, Time expires) {
    auto issued = issueSecret(hasher_, std::move(owner), expires);
    records_.insert_or_assign(issued.record.hash, std::move(issued.record));
    return std::move(issued.text);
}

std::optional<std::string> SecretTable::find(std::string_view secret, Time now) const {
    const auto found = records_.find(hasher_.hash(secret));
    // An expired record is only reported as unknown here; it stays until consume, a revocation or
    // forgetExpired removes it.
    if (found == records_.end() || !found->second.liveAt(now))
        return std::nullopt;
    return found->second.owner;
}

std::optional<std::string> SecretTable::consume(std::string_view secret, Time now) {
    const auto found = records_.find(hasher_.hash(secret));
    if (found == records_.end())
        return std::nullopt;
    // The record is moved out first because erase destroys it. Expiry is tested afterwards, so a
    // late attempt also removes the secret: with expiry at 100, 99 still succeeds and 100 fails.
    auto record = std::move(found->second);
    records_.erase(found);
    if (!record.liveAt(now))
        return std::nullopt;
    return std::move(record.owner);
}

void SecretTable::revoke(std::string_view secret) {
    records_.erase(hasher_.hash(secret));
}

std::size_t SecretTable::revokeOwner(std::string_view owner) {
    return std::erase_if(records_, [&](const auto& entry) { return entry.second.owner == owner; });
}

std::size_t SecretTable::forgetExpired(Time now) {
    return std::erase_if(records_, [&](const auto& entry) { return !entry.second.liveAt(now); });
}

} // namespace server::backend
