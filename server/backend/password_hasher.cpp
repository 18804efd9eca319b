#include "server/backend/password_hasher.h"

#include <sodium.h>

#include <stdexcept>

#include "server/backend/sodium_start.h"

namespace server::backend {
namespace {

constexpr std::string_view kArgon2idPrefix = "$argon2id$";

// libsodium reads the stored hash as a C string of bounded length.
std::optional<std::string> storedAsCString(std::string_view stored) {
    if (stored.size() >= crypto_pwhash_STRBYTES || stored.find('\0') != std::string_view::npos)
        return std::nullopt;
    return std::string(stored);
}

} // namespace

PasswordHasher::PasswordHasher(PasswordSettings settings) : settings_(settings) {
    startSodium();
    if (settings_.memoryBytes < crypto_pwhash_argon2id_MEMLIMIT_MIN ||
        settings_.memoryBytes > crypto_pwhash_argon2id_MEMLIMIT_MAX ||
        settings_.passes < crypto_pwhash_argon2id_OPSLIMIT_MIN ||
        settings_.passes > crypto_pwhash_argon2id_OPSLIMIT_MAX)
        throw std::invalid_argument("password hash settings outside what argon2id allows");
}

std::optional<std::string> PasswordHasher::hash(std::string_view password) const {
    char out[crypto_pwhash_STRBYTES];
    // The algorithm is named rather than left to the library default, which may change.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), settings_.passes,
                              settings_.memoryBytes, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

bool PasswordHasher::verify(std::string_view stored, std::string_view password) const {
    const auto text = storedAsCString(stored);
    if (!text || !text->starts_with(kArgon2idPrefix))
        return false;
    return crypto_pwhash_str_verify(text->c_str(), password.data(), password.size()) == 0;
}

bool PasswordHasher::needsRehash(std::string_view stored) const {
    const auto text = storedAsCString(stored);
    // The generic check also accepts argon2i strings; only argon2id is current.
    if (!text || !text->starts_with(kArgon2idPrefix))
        return true;
    return crypto_pwhash_argon2id_str_needs_rehash(text->c_str(), settings_.passes,
                                                   settings_.memoryBytes) != 0;
}

} // namespace server::backend
