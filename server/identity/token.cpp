/*
 * Signs and checks tokens of the form base64url(payload).base64url(MAC), and reads or creates the
 * key they are signed with. Signing joins the claims into lines, computes the MAC over those raw
 * bytes and encodes both parts; verification decodes them, splits the lines and returns claims
 * only after the MAC has matched. Both kinds of token share this path and differ in the number of
 * lines: three for a plain token, six for a session token. Entry points that use libsodium start
 * it first through initSodium.
 */
#include "server/identity/token.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace server {
namespace {

// TokenKey holds 32 bytes and is handed to libsodium as a bare pointer, so a different key size
// there would read or write past the array.
static_assert(crypto_auth_KEYBYTES == 32);

void initSodium() {
    // The static runs sodium_init once, even when threads race here. It returns 1 when the library
    // was already started, hence >= 0. A failure is remembered too, so later calls throw as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium failed to start");
}

std::string base64(const unsigned char* data, std::size_t size) {
    // The length includes the terminating zero that libsodium writes, which the resize below cuts
    // off: 32 bytes need a buffer of 44 and leave 43 characters.
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                    '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

bool unbase64(std::string_view text, std::vector<unsigned char>& out) {
    // No part of a token is empty; and libsodium must never see the null data() of an empty
    // buffer.
    if (text.empty())
        return false;
    // Four characters decode to at most three bytes, so the text's own size is always room enough.
    out.assign(text.size(), 0);
    std::size_t length = 0;
    // With no end pointer passed, libsodium fails unless it consumes the whole text, so trailing
    // characters outside the alphabet are refused rather than ignored.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return false;
    out.resize(length);
    return true;
}

// Payload: purpose '\n' user '\n' expiry; neither purpose nor user may hold a newline.
std::string payloadOf(std::string_view user, std::string_view purpose, int64_t expiresUnix) {
    std::string payload;
    payload.append(purpose).push_back('\n');
    payload.append(user).push_back('\n');
    payload.append(std::to_string(expiresUnix));
    return payload;
}

/// The lines of a payload: purpose, user, expiry, then (session tokens) issued, session, key id.
std::optional<TokenClaims> claimsOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Seven is one more than the longest layout, so a longer text is recognised as wrong without
    // splitting the rest. A trailing newline counts as well: it adds an empty last line, turning
    // three lines into four, which is refused.
    while (lines.size() < 7) {
        const auto end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (lines.size() != 3 && lines.size() != 6)
        return std::nullopt;
    TokenClaims claims;
    claims.purpose = lines[0];
    claims.user = lines[1];
    try {
        std::size_t used = 0;
        claims.expiresUnix = std::stoll(lines[2], &used);
        // stoll stops at the first character that is not part of the number, so "12x" would pass
        // as 12; comparing the 2 characters used with the line's 3 refuses it.
        if (used != lines[2].size())
            return std::nullopt;
        if (lines.size() == 6) {
            claims.issuedUnix = std::stoll(lines[3], &used);
            if (used != lines[3].size() || lines[4].empty() || lines[5].empty())
                return std::nullopt;
            claims.session = lines[4];
            claims.keyId = lines[5];
        }
    } catch (const std::exception&) {
        // stoll throws on a line without a number and on one too large for the type; both mean a
        // malformed payload, not an error for the caller to catch.
        return std::nullopt;
    }
    return claims;
}

} // namespace

TokenKey randomKey() {
    initSodium();
    TokenKey key;
    crypto_auth_keygen(key.bytes.data());
    return key;
}

namespace {

/// Reads the key when the file exists; nullopt when it does not.
std::optional<TokenKey> readKey(const std::filesystem::path& path) {
    TokenKey key;
    // With O_NOFOLLOW a symbolic link in the key's place makes open fail with an error other than
    // ENOENT, so it ends in the throw below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Only a file that does not exist may give nullopt, because loadOrCreateKey answers that
        // by making a new key. Any other failure throws, so an unreadable key is never taken for a
        // missing one.
        if (errno == ENOENT)
            return std::nullopt;
        throw std::runtime_error("cannot read key file " + path.string() + ": " +
                                 std::strerror(errno));
    }
    struct stat info {};
    // Checks the open descriptor rather than the path, so the file examined is the one read. Modes
    // 0600 and 0400 pass; 0640 is refused.
    if (::fstat(fd, &info) != 0 || (info.st_mode & 077) != 0) {
        ::close(fd);
        throw std::runtime_error("key file " + path.string() +
                                 " must be readable by its owner only");
    }
    const auto got = ::read(fd, key.bytes.data(), key.bytes.size());
    ::close(fd);
    if (got != static_cast<ssize_t>(key.bytes.size()))
        throw std::runtime_error("key file " + path.string() + " is damaged");
    return key;
}

/// Makes the folder 0700 when it is new. An existing folder keeps the mode its operator gave
/// it, but one that others may write to is refused: they could swap the key for their own.
void prepareDataDir(std::filesystem::path dataDir) {
    // For "dir/" the parent path is "dir" itself, so without this step create_directories would
    // make the folder with the default mode and the mkdir below would find it already there.
    if (!dataDir.has_filename()) // "dir/"
        dataDir = dataDir.parent_path();
    std::error_code ec;
    if (dataDir.has_parent_path())
        std::filesystem::create_directories(dataDir.parent_path(), ec);
    if (!ec) {
        // mkdir itself tells a new folder from an existing one: only success leads to the chmod,
        // and EEXIST leaves the mode alone for the check below.
        if (::mkdir(dataDir.c_str(), 0700) == 0)
            ::chmod(dataDir.c_str(), 0700); // whatever the umask
        else if (errno != EEXIST)
            ec = std::error_code(errno, std::generic_category());
    }
    if (ec)
        throw std::runtime_error("cannot create data folder " + dataDir.string() + ": " +
                                 ec.message());
    struct stat info {};
    if (::stat(dataDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw std::runtime_error("data folder " + dataDir.string() + " is not a folder");
    // Reading by others is allowed here, writing is not: 0755 passes, 0775 is refused.
    if ((info.st_mode & 022) != 0)
        throw std::runtime_error("data folder " + dataDir.string() +
                                 " may be written by group or others; make it private (chmod "
                                 "go-w) or choose another --data");
}

} // namespace

TokenKey loadKey(const std::filesystem::path& dataDir) {
    initSodium();
    const auto path = dataDir / "server.key";
    if (auto key = readKey(path))
        return *key;
    throw std::runtime_error("no key file " + path.string() +
                             ": start the server once with this --data to make it");
}

TokenKey loadOrCreateKey(const std::filesystem::path& dataDir) {
    initSodium();
    prepareDataDir(dataDir);
    const auto path = dataDir / "server.key";
    if (auto key = readKey(path))
        return *key;
    const auto key = randomKey();
    // O_EXCL: two servers starting at once never overwrite each other's key.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Another process made the file after readKey found none. Starting over reads that key, so
        // both servers sign with the same one.
        if (errno == EEXIST)
            return loadOrCreateKey(dataDir);
        throw std::runtime_error("cannot create key file " + path.string() + ": " +
                                 std::strerror(errno));
    }
    ::fchmod(fd, 0600); // whatever the umask
    const auto wrote = ::write(fd, key.bytes.data(), key.bytes.size());
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // A partly written key is removed, since readKey would refuse the short file as damaged on
    // every later start.
    if (wrote != static_cast<ssize_t>(key.bytes.size()) || !synced) {
        ::unlink(path.c_str());
        throw std::runtime_error("cannot write key file " + path.string());
    }
    return key;
}

namespace {

std::string signPayload(const TokenKey& key, const std::string& payload) {
    initSodium();
    unsigned char mac[crypto_auth_BYTES];
    crypto_auth(mac, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                key.bytes.data());
    return base64(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) + "." +
           base64(mac, sizeof mac);
}

} // namespace

std::string signToken(const TokenKey& key, std::string_view user, std::string_view purpose,
                      int64_t expiresUnix) {
    return signPayload(key, payloadOf(user, purpose, expiresUnix));
}

// The session must be non-empty, and neither it nor the user or purpose may hold a newline:
// claimsOf would count the lines differently and verifyToken would refuse the token.
std::string signSessionToken(const TokenKey& key, const TokenClaims& claims) {
    // Three more lines after the tool's layout, so both verify the same way.
    auto payload = payloadOf(claims.user, claims.purpose, claims.expiresUnix);
    // payloadOf ends without a newline, so each added field brings its own in front. The order
    // must match the indexes claimsOf reads: issued 3, session 4, key id 5.
    payload.append("\n").append(std::to_string(claims.issuedUnix));
    payload.append("\n").append(claims.session);
    payload.append("\n").append(keyIdOf(key));
    return signPayload(key, payload);
}

std::string keyIdOf(const TokenKey& key) {
    initSodium();
    unsigned char digest[16];
    static constexpr std::string_view kLabel = "marbolt token key id";
    // The key enters as the hash's key and a fixed label as its message, so the id can travel in a
    // token without giving the key away. Changing the label changes every id, and session tokens
    // already issued would be refused.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(kLabel.data()),
                       kLabel.size(), key.bytes.data(), key.bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    // The first 4 of the 16 bytes give the 8 characters, high half first: 0xa7 becomes "a7".
    for (int i = 0; i < 4; ++i) {
        id.push_back(kHex[digest[i] >> 4]);
        id.push_back(kHex[digest[i] & 15]);
    }
    return id;
}

std::variant<TokenClaims, protocol::ErrorCode>
verifyToken(const TokenKey& key, std::string_view token, std::string_view expectedUser,
            std::string_view expectedPurpose, int64_t nowUnix) {
    using protocol::ErrorCode;
    initSodium();
    if (token.empty())
        return ErrorCode::TokenMissing;
    // Bounds the decoding and parsing, which run before the MAC has been checked.
    if (token.size() > 1024)
        return ErrorCode::TokenInvalid;
    // A dot is not in the base64url alphabet, so the first one ends the payload, and a second one
    // makes the MAC part fail to decode.
    const auto dot = token.find('.');
    if (dot == std::string_view::npos)
        return ErrorCode::TokenInvalid;
    std::vector<unsigned char> payload;
    std::vector<unsigned char> mac;
    // crypto_auth_verify takes no length for the MAC and reads crypto_auth_BYTES from it, so the
    // size must be right before the call.
    if (!unbase64(token.substr(0, dot), payload) || !unbase64(token.substr(dot + 1), mac) ||
        mac.size() != crypto_auth_BYTES)
        return ErrorCode::TokenInvalid;
    // Parsed ahead of the MAC check only for the key id. Until the MAC matches, nothing here may
    // be acted on except to refuse, and a malformed payload waits for the check further down.
    const auto claimed = claimsOf(std::string(payload.begin(), payload.end()));
    // A token naming another key was signed by a key this server no longer holds.
    if (claimed && !claimed->keyId.empty() && claimed->keyId != keyIdOf(key))
        return ErrorCode::TokenInvalid;
    if (crypto_auth_verify(mac.data(), payload.data(), payload.size(), key.bytes.data()) != 0)
        return ErrorCode::TokenInvalid;
    if (!claimed)
        return ErrorCode::TokenInvalid;
    const TokenClaims& claims = *claimed;
    // The payload is known to be genuine from here on, so the answer may say which claim did not
    // fit.
    if (claims.purpose != expectedPurpose)
        return ErrorCode::TokenWrongPurpose;
    if (claims.user != expectedUser)
        return ErrorCode::TokenWrongUser;
    // The expiry second itself is already too late: a token expiring at 1000 is last accepted at
    // 999.
    if (claims.expiresUnix <= nowUnix)
        return ErrorCode::TokenExpired;
    return claims;
}

} // namespace server
