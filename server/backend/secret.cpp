/*
 * Makes random secrets, ids and peppers, and turns a secret into the hash by which it is stored
 * and looked up. The functions that draw random bytes start libsodium first, and so does
 * SecretHasher's constructor, so hash itself need not.
 */
#include "server/backend/secret.h"

#include <sodium.h>

#include <cstring>

#include "server/backend/sodium_start.h"

namespace server::backend {

static_assert(crypto_generichash_KEYBYTES == 32);

bool operator==(const SecretHash& a, const SecretHash& b) {
    return sodium_memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) == 0;
}

std::string SecretHash::hex() const {
    // The extra byte is for the NUL that libsodium writes; dropping it leaves 64 characters for 32
    // bytes.
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
    out.pop_back();
    return out;
}

SecretHasher::SecretHasher(std::optional<Pepper> pepper) : pepper_(pepper) {
    startSodium();
}

SecretHash SecretHasher::hash(std::string_view secret) const {
    SecretHash out;
    // A null key of length 0 selects the unkeyed hash. The same secret hashes differently with
    // another pepper, so changing or dropping the pepper makes hashes stored before unfindable.
    crypto_generichash(out.bytes.data(), out.bytes.size(),
                       reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       pepper_ ? pepper_->bytes.data() : nullptr,
                       pepper_ ? pepper_->bytes.size() : 0);
    return out;
}

std::string newSecret() {
    startSodium();
    unsigned char bits[32];
    randombytes_buf(bits, sizeof bits);
    std::string out(
        sodium_base64_ENCODED_LEN(sizeof bits, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bits, sizeof bits,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    // The raw bytes are the secret in another form, so they are wiped from the stack; a plain
    // memset here could be optimised away.
    sodium_memzero(bits, sizeof bits);
    return out;
}

std::string newAccountId() {
    startSodium();
    static constexpr char kDigits[] = "0123456789ABCDEF";
    unsigned char bits[8];
    randombytes_buf(bits, sizeof bits);
    std::string out;
    for (unsigned char byte : bits) {
        // High half first: byte 0x3F becomes "3F".
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
    return out;
}

Pepper newPepper() {
    startSodium();
    Pepper pepper;
    randombytes_buf(pepper.bytes.data(), pepper.bytes.size());
    return pepper;
}

std::size_t SecretHashKey::operator()(const SecretHash& hash) const {
    std::size_t value = 0;
    // Copying avoids an unaligned read, and equal hashes give equal values, as the map requires.
    std::memcpy(&value, hash.bytes.data(), sizeof value);
    return value;
}

} // namespace server::backend
