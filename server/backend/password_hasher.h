#pragma once
// Password hashes: argon2id in libsodium's self-describing string form ("$argon2id$v=19$m=...").
// The string carries salt and parameters, so raising the settings later only makes old hashes
// report needsRehash; they still verify. Slow on purpose (tens of milliseconds at the defaults):
// call it from the slow-work pool, never from the rooms' strand. Passwords are never logged.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server::backend {

/// Cost of one password hash. The defaults are the floor for production; tests may lower them.
struct PasswordSettings {
    std::size_t memoryBytes = std::size_t{19} << 20; ///< 19 MiB
    unsigned long long passes = 2;
};

/// Hashes and checks passwords with argon2id at the given cost.
class PasswordHasher {
public:
    explicit PasswordHasher(PasswordSettings settings = {});

    /// A fresh salted hash; nullopt when the machine cannot spare the memory.
    std::optional<std::string> hash(std::string_view password) const;
    /// True when `password` matches `stored`; false for a wrong password or a damaged hash.
    bool verify(std::string_view stored, std::string_view password) const;
    /// True when `stored` should be replaced after a successful login: another algorithm,
    /// other parameters than the current settings, or not a hash at all.
    bool needsRehash(std::string_view stored) const;

    const PasswordSettings& settings() const { return settings_; }

private:
    PasswordSettings settings_;
};

} // namespace server::backend
