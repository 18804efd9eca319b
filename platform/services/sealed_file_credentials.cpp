/*
 * Keeps one password on disk as an authenticated, encrypted file whose random key lives in a
 * second file. Storing fetches the key, making one if none is usable, then seals the password and
 * replaces the sealed file; reading checks the sealed file first, then takes the existing key to
 * open it. Both files pass through the same two helpers, one checking owner and mode before it
 * reads, the other swapping in a finished temporary file. An object holds just the two paths, so
 * each call works from the disk.
 */
#include "platform/services/sealed_file_credentials.h"

#include "platform/engine/log.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace services {

namespace {

// "Marbolt password, format 1"; a file of another format is refused rather than guessed at.
constexpr std::string_view kMagic = "MBP1";
// The sealed file is magic, nonce, authentication tag, ciphertext. With libsodium's 24-byte nonce
// the header is 4 + 24 = 28 bytes.
constexpr std::size_t kHeader = kMagic.size() + crypto_secretbox_NONCEBYTES;

// An empty variable counts as unset, so it never yields a relative path. `fallback` is joined to
// HOME only; a value from `variable` is taken as it stands.
std::filesystem::path baseFolder(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        return value;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / fallback;
    }
    return std::filesystem::temp_directory_path();
}

// Creates the missing folders of `folder` for the user alone.
bool makePrivateFolder(const std::filesystem::path& folder) {
    // Recursion climbs to the nearest folder that exists, then creates the missing ones on the way
    // back. Folders already present keep their mode.
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) {
        return true;
    }
    if (!makePrivateFolder(folder.parent_path())) {
        return false;
    }
    // Another process may have made it meanwhile; a file of that name is no folder.
    return ::mkdir(folder.c_str(), 0700) == 0 ||
           (errno == EEXIST && std::filesystem::is_directory(folder, ec));
}

// The whole file, if it belongs to this user and nobody else may read or write it.
std::optional<std::string> readPrivateFile(const std::filesystem::path& path) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the path.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A missing file is normal before the first store, so it gives nullopt without a warning.
        if (errno != ENOENT) {
            engine::logWarning("Credentials: cannot open " + path.string() + ": " +
                               std::strerror(errno));
        }
        return std::nullopt;
    }
    struct stat info {};
    // The checks use the open descriptor, not the path, so the file examined is the file read.
    // Mask 077 covers group and others: 0640 leaves 040 and is refused, 0600 leaves 0.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        engine::logWarning("Credentials: " + path.string() +
                           " is open to other users; it is not used");
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
    // The buffer may have held key bytes; sodium_memzero is not optimised away as a plain memset
    // could be.
    sodium_memzero(buffer, sizeof buffer);
    ::close(fd);
    return content;
}

// Replaces `path` with `content`, mode 0600, so that a crash leaves the old or the new file.
bool writePrivateFile(const std::filesystem::path& path, std::string_view content) {
    if (!makePrivateFolder(path.parent_path())) {
        engine::logWarning("Credentials: cannot make " + path.parent_path().string());
        return false;
    }
    // The temporary file sits in the target's folder because rename replaces atomically only
    // within one filesystem. A leftover from an interrupted write is unlinked first, or O_EXCL
    // would fail on it.
    const std::filesystem::path temp = path.string() + ".tmp";
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        engine::logWarning("Credentials: cannot write " + temp.string() + ": " +
                           std::strerror(errno));
        return false;
    }
    // The umask can clear bits of the mode given to open; fchmod sets exactly 0600.
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t written = 0;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write may take only part of the data, so the loop resumes at `written`. A result of 0
        // counts as failure, which keeps the loop from spinning.
        ok = n > 0;
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // fsync comes before the rename so the new name never points at data still unwritten. The call
    // stands left of `&& ok` so that it, and close below, run even after a failed write.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        engine::logWarning("Credentials: cannot write " + path.string() + ": " +
                           std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

SealedFileCredentials::SealedFileCredentials(std::filesystem::path sealedFile,
                                             std::filesystem::path keyFile)
    : sealed_(std::move(sealedFile)), key_(std::move(keyFile)) {
    // sodium_init returns 1 when the library is already running, so further objects are fine; only
    // a negative result is a failure.
    if (sodium_init() < 0) {
        engine::logError("Credentials: libsodium did not start");
    }
}

SealedFileCredentials SealedFileCredentials::forProfile(std::string_view profile) {
    const std::string folder(profile.empty() ? "default" : profile);
    return {baseFolder("XDG_DATA_HOME", ".local/share") / "marbolt" / folder / "password.sealed",
            baseFolder("XDG_CONFIG_HOME", ".config") / "marbolt" / folder / "password.key"};
}

// A usable key is returned as read. With `create` false nothing is written; with it true a fresh
// key is returned only once it is on disk, so nothing gets sealed with a key that would be lost.
std::optional<std::string> SealedFileCredentials::loadKey(bool create) const {
    std::optional<std::string> key = readPrivateFile(key_);
    if (key && key->size() == crypto_secretbox_KEYBYTES) {
        return key;
    }
    if (key) {
        sodium_memzero(key->data(), key->size());
        engine::logWarning("Credentials: the key file has the wrong size");
    }
    if (!create) {
        return std::nullopt;
    }
    // A missing or untrusted key is replaced; whatever it sealed cannot be opened any more.
    std::string fresh(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(fresh.data()));
    if (!writePrivateFile(key_, fresh)) {
        sodium_memzero(fresh.data(), fresh.size());
        return std::nullopt;
    }
    return fresh;
}

// The key is on disk before the sealed file is written. If that last write fails, the previous
// sealed file stays in place.
bool SealedFileCredentials::storePassword(const std::string& password) {
    std::optional<std::string> key = loadKey(true);
    if (!key) {
        return false;
    }
    // A 10-byte password gives 28 + 16 + 10 = 54 bytes, as the cipher adds a 16-byte tag and no
    // padding.
    std::string file(kHeader + crypto_secretbox_MACBYTES + password.size(), '\0');
    std::memcpy(file.data(), kMagic.data(), kMagic.size());
    auto* nonce = reinterpret_cast<unsigned char*>(file.data() + kMagic.size());
    // The key is reused between stores, so each store needs a new nonce; repeating one under the
    // same key would break the encryption. It is no secret and is kept in the file.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(file.data() + kHeader),
                          reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                          nonce, reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key->data(), key->size());
    return writePrivateFile(sealed_, file);
}

std::optional<std::string> SealedFileCredentials::readPassword() const {
    const std::optional<std::string> file = readPrivateFile(sealed_);
    if (!file) {
        return std::nullopt;
    }
    // The size test also protects the subtraction below from wrapping round. The smallest accepted
    // file has 44 bytes and holds an empty password.
    if (file->size() < kHeader + crypto_secretbox_MACBYTES ||
        std::string_view(*file).substr(0, kMagic.size()) != kMagic) {
        engine::logWarning("Credentials: " + sealed_.string() + " is not a sealed password");
        return std::nullopt;
    }
    // Reading passes false, since a newly made key could not open this file and would replace the
    // old one.
    std::optional<std::string> key = loadKey(false);
    if (!key) {
        engine::logWarning("Credentials: the key of the sealed password is missing");
        return std::nullopt;
    }
    std::string password(file->size() - kHeader - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified before anything is decrypted, so a wrong key or a changed byte gives a
    // nonzero result rather than garbage text.
    const int opened = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(password.data()),
        reinterpret_cast<const unsigned char*>(file->data() + kHeader), file->size() - kHeader,
        reinterpret_cast<const unsigned char*>(file->data() + kMagic.size()),
        reinterpret_cast<const unsigned char*>(key->data()));
    sodium_memzero(key->data(), key->size());
    if (opened != 0) {
        engine::logWarning("Credentials: the sealed password was changed or its key replaced");
        return std::nullopt;
    }
    return password;
}

// The key file stays and serves the next store. The error_code overload does not throw on failure,
// and a file already gone is no error.
void SealedFileCredentials::deletePassword() {
    std::error_code ec;
    std::filesystem::remove(sealed_, ec);
}

} // namespace services
