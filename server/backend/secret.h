#pragma once
// Bearer secrets (session tickets, recovery tokens, a guest's custom id) and account ids.
// A secret is handed out once in plain text and kept only as its hash, so a copy of the store
// lets nobody sign in. Secrets carry 256 random bits, so a fast hash is enough: there is
// nothing to guess. The optional pepper keys the hash with a value that lives outside the store.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace server::backend {

/// The stored form of a secret: its 32-byte hash. Equality is constant-time.
struct SecretHash {
    std::array<unsigned char, 32> bytes{};

    friend bool operator==(const SecretHash& a, const SecretHash& b);
    /// Hexadecimal, for a store column.
    std::string hex() const;
};

/// Key of the secret hash, kept apart from the store.
struct Pepper {
    std::array<unsigned char, 32> bytes{};
};

/// Hashes secrets for storage and lookup, keyed with the pepper when there is one.
class SecretHasher {
public:
    explicit SecretHasher(std::optional<Pepper> pepper = std::nullopt);
    SecretHash hash(std::string_view secret) const;

private:
    std::optional<Pepper> pepper_;
};

/// Length of a fresh secret's text: 32 bytes in URL-safe base64 without padding.
inline constexpr std::size_t kSecretTextLength = 43;

/// 256 random bits as URL-safe base64 without padding, fit for a header or a link.
std::string newSecret();
/// An account id: 16 random upper-case hexadecimal characters.
std::string newAccountId();
/// A fresh random pepper.
Pepper newPepper();

/// Hash-map key for SecretHash; the bytes are already uniform, so the first eight suffice.
struct SecretHashKey {
    std::size_t operator()(const SecretHash& hash) const;
};

} // namespace server::backend
