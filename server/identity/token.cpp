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

static_assert(crypto_auth_KEYBYTES == 32);

void initSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium failed to start");
}

std::string base64(const unsigned char* data, std::size_t size) {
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
    out.assign(text.size(), 0);
    std::size_t length = 0;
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw std::runtime_error("cannot read key file " + path.string() + ": " +
                                 std::strerror(errno));
    }
    struct stat info {};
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
    if (!dataDir.has_filename()) // "dir/"
        dataDir = dataDir.parent_path();
    std::error_code ec;
    if (dataDir.has_parent_path())
        std::filesystem::create_directories(dataDir.parent_path(), ec);
    if (!ec) {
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
        if (errno == EEXIST)
            return loadOrCreateKey(dataDir);
        throw std::runtime_error("cannot create key file " + path.string() + ": " +
                                 std::strerror(errno));
    }
    ::fchmod(fd, 0600); // whatever the umask
    const auto wrote = ::write(fd, key.bytes.data(), key.bytes.size());
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (wrote != static_cast<ssize_t>(key.bytes.size()) || !synced) {
        ::unlink(path.c_str());
        throw std::runtime_error("cannot write key file " + path.string());
    }
    return key;
}

std::string signToken(const TokenKey& key, std::string_view user, std::string_view purpose,
                      int64_t expiresUnix) {
    initSodium();
    const auto payload = payloadOf(user, purpose, expiresUnix);
    unsigned char mac[crypto_auth_BYTES];
    crypto_auth(mac, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(),
                key.bytes.data());
    return base64(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) + "." +
           base64(mac, sizeof mac);
}

std::variant<TokenClaims, protocol::ErrorCode>
verifyToken(const TokenKey& key, std::string_view token, std::string_view expectedUser,
            std::string_view expectedPurpose, int64_t nowUnix) {
    using protocol::ErrorCode;
    initSodium();
    if (token.empty())
        return ErrorCode::TokenMissing;
    if (token.size() > 1024)
        return ErrorCode::TokenInvalid;
    const auto dot = token.find('.');
    if (dot == std::string_view::npos)
        return ErrorCode::TokenInvalid;
    std::vector<unsigned char> payload;
    std::vector<unsigned char> mac;
    if (!unbase64(token.substr(0, dot), payload) || !unbase64(token.substr(dot + 1), mac) ||
        mac.size() != crypto_auth_BYTES)
        return ErrorCode::TokenInvalid;
    if (crypto_auth_verify(mac.data(), payload.data(), payload.size(), key.bytes.data()) != 0)
        return ErrorCode::TokenInvalid;
    // Signed by us, so the layout is ours; still read it defensively.
    const std::string text(payload.begin(), payload.end());
    const auto first = text.find('\n');
    const auto second = first == std::string::npos ? std::string::npos : text.find('\n', first + 1);
    if (second == std::string::npos)
        return ErrorCode::TokenInvalid;
    TokenClaims claims;
    claims.purpose = text.substr(0, first);
    claims.user = text.substr(first + 1, second - first - 1);
    try {
        claims.expiresUnix = std::stoll(text.substr(second + 1));
    } catch (const std::exception&) {
        return ErrorCode::TokenInvalid;
    }
    if (claims.purpose != expectedPurpose)
        return ErrorCode::TokenWrongPurpose;
    if (claims.user != expectedUser)
        return ErrorCode::TokenWrongUser;
    if (claims.expiresUnix <= nowUnix)
        return ErrorCode::TokenExpired;
    return claims;
}

} // namespace server
