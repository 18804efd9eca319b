/*
 * Keeps identities, mutual friendships and token grants in maps and mirrors them to social.json.
 * Opening a folder first takes an exclusive lock, then loads and checks the file; create,
 * befriend, issueToken and forgetExpired alter the maps and then call save. Without a folder save
 * does nothing and the maps are the whole state. Friendships and grants refer to identities by id,
 * and no method removes an identity, so those ids stay resolvable.
 */
#include "server/social/social_directory.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace server::social {
namespace {

using nlohmann::json;

constexpr int kFileVersion = 1;
constexpr std::size_t kIdDigits = 15;

// Unkeyed BLAKE2b from libsodium, 32 bytes written as 64 hex characters. The same token gives the
// same text, so it works as a map key, and load() checks stored hashes for this length.
std::string hashOfToken(std::string_view token) {
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

bool isWellFormedUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int more = 0;
        // The lead byte fixes how many continuation bytes follow. For c3 a9 more is 1, a9 has the
        // form 10xxxxxx, and i moves on by 2.
        if (c < 0x80)
            more = 0;
        else if (c >= 0xc2 && c <= 0xdf)
            more = 1;
        else if (c >= 0xe0 && c <= 0xef)
            more = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            more = 3;
        else
            return false;
        // Stops a sequence cut off at the end: for a text that is just c3, 0 + 1 >= 1 holds and
        // the text is refused.
        if (i + more >= text.size())
            return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

std::runtime_error fault(const std::filesystem::path& file, const std::string& what) {
    return std::runtime_error(file.string() + ": " + what);
}

void writeAll(int fd, const std::string& bytes, const std::filesystem::path& file) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write() may take part of the bytes, so the loop continues behind what was taken; an
        // interrupted call is repeated.
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw fault(file, std::string("cannot write: ") + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
}

/// Temporary file, fsync, rename over the old one, fsync the folder: after a crash the file is
/// either the old one or the new one, whole.
void replaceFile(const std::filesystem::path& file, const std::string& bytes) {
    // In the same folder as the target, so rename() stays within one file system and swaps the
    // file in one step.
    const auto temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw fault(temporary, std::string("cannot create: ") + std::strerror(errno));
    try {
        ::fchmod(fd, 0600); // an older temporary file may have had another mode
        writeAll(fd, bytes, temporary);
        // Must come before the rename: otherwise a crash could leave the new name on a file whose
        // bytes never reached the disk.
        if (::fsync(fd) != 0)
            throw fault(temporary, std::string("cannot sync: ") + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        throw fault(file, std::string("cannot replace: ") + std::strerror(errno));
    // Best effort: the new file is already in place, and a folder that cannot be opened only means
    // the rename is not forced to disk here.
    const int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool byNameThenId(const Identity& a, const Identity& b) {
    return std::tie(a.name, a.id) < std::tie(b.name, b.id);
}

} // namespace

std::vector<std::string> knownPermissions() {
    return {std::string(kPublicProfile), std::string(kEmail), std::string(kUserFriends)};
}

bool Grant::has(std::string_view permission) const {
    return std::ranges::find(permissions, permission) != permissions.end();
}

std::filesystem::path SocialDirectory::fileIn(const std::filesystem::path& dataDir) {
    return dataDir / "social.json";
}

SocialDirectory::SocialDirectory() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium did not start");
}

SocialDirectory::SocialDirectory(const std::filesystem::path& dataDir) : SocialDirectory() {
    dataDir_ = dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dataDir_, ec);
    const auto lockFile = dataDir_ / "social.lock";
    // The lock sits on a file of its own because replaceFile() puts a new social.json in place at
    // each save, and a lock on the old one would stay behind with it.
    lockFd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0)
        throw fault(lockFile, std::string("cannot open: ") + std::strerror(errno));
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        // The delegated constructor has finished, so the destructor runs even when this body
        // throws. Without the reset it would close the same descriptor again.
        lockFd_ = -1;
        throw std::runtime_error(
            "the social sandbox of " + dataDir_.string() +
            " is in use by another process (a running server? use POST /social/admin/befriend)");
    }
    try {
        load();
    } catch (...) {
        ::close(lockFd_);
        lockFd_ = -1;
        throw;
    }
}

SocialDirectory::~SocialDirectory() {
    if (lockFd_ >= 0)
        ::close(lockFd_); // releases the lock
}

// The length limit counts bytes, not letters: 33 two-byte letters make 66 bytes and are refused.
bool SocialDirectory::isValidName(std::string_view name) {
    if (name.empty() || name.size() > 64 || !isWellFormedUtf8(name))
        return false;
    // The lambda takes unsigned char because a signed char turns bytes from 80 hex up into
    // negative numbers, and an accented letter would count as a control character.
    if (std::ranges::any_of(name, [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return false;
    return std::ranges::any_of(name, [](char c) { return c != ' '; });
}

std::string SocialDirectory::newId() const {
    for (;;) {
        // The first digit is 1 to 9, so an id has no leading zero to lose when a client reads it
        // as a number. An id already in use is drawn again.
        std::string id(1, static_cast<char>('1' + randombytes_uniform(9)));
        while (id.size() < kIdDigits)
            id.push_back(static_cast<char>('0' + randombytes_uniform(10)));
        if (!identities_.contains(id))
            return id;
    }
}

Identity SocialDirectory::create(std::string name) {
    if (!isValidName(name))
        throw std::invalid_argument("a name is 1 to 64 characters of text");
    Identity identity{newId(), std::move(name)};
    identities_.emplace(identity.id, identity);
    save();
    return identity;
}

std::vector<Identity> SocialDirectory::identities() const {
    std::vector<Identity> out;
    for (const auto& [id, identity] : identities_)
        out.push_back(identity);
    std::ranges::sort(out, byNameThenId);
    return out;
}

std::optional<Identity> SocialDirectory::find(std::string_view id) const {
    const auto it = identities_.find(id);
    if (it == identities_.end())
        return std::nullopt;
    return it->second;
}

BefriendResult SocialDirectory::befriend(std::string_view a, std::string_view b) {
    // Tested before equality, so an unknown id paired with itself is UnknownIdentity, not
    // SameIdentity.
    if (!identities_.contains(a) || !identities_.contains(b))
        return BefriendResult::UnknownIdentity;
    if (a == b)
        return BefriendResult::SameIdentity;
    if (areFriends(a, b))
        return BefriendResult::AlreadyFriends;
    // Both directions are stored so that areFriends() needs one lookup and friendsOf() can read
    // one contiguous range.
    friendships_.emplace(std::string(a), std::string(b));
    friendships_.emplace(std::string(b), std::string(a));
    save();
    return BefriendResult::Made;
}

bool SocialDirectory::areFriends(std::string_view a, std::string_view b) const {
    return friendships_.contains({std::string(a), std::string(b)});
}

std::vector<Identity> SocialDirectory::friendsOf(std::string_view id) const {
    std::vector<Identity> out;
    // Pairs are sorted by first id, and an empty second id sorts before any other, so this lands
    // on the first pair of id. With (1,2), (2,1), (2,3) and id 2 the loop yields 1 and 3.
    for (auto it = friendships_.lower_bound({std::string(id), std::string()});
         it != friendships_.end() && it->first == id; ++it)
        out.push_back(identities_.at(it->second));
    std::ranges::sort(out, byNameThenId);
    return out;
}

std::string SocialDirectory::issueToken(const Grant& grant) {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 bytes become 43 characters of the URL alphabet plus the closing zero, so the token can go
    // into an address without escaping.
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(bytes, sizeof bytes);
    std::string token = text;
    tokens_[hashOfToken(token)] = grant;
    save();
    return token;
}

std::optional<Grant> SocialDirectory::grantOf(std::string_view token, int64_t nowUnix) const {
    if (token.empty())
        return std::nullopt;
    const auto it = tokens_.find(hashOfToken(token));
    // A token ends in the second it expires: with expiresUnix 1000 it works at 999 and not at
    // 1000. The identity check lets callers look up the grant's user without a miss.
    if (it == tokens_.end() || it->second.expiresUnix <= nowUnix ||
        !identities_.contains(it->second.user))
        return std::nullopt;
    return it->second;
}

void SocialDirectory::forgetExpired(int64_t nowUnix) {
    const auto removed = std::erase_if(
        tokens_, [nowUnix](const auto& t) { return t.second.expiresUnix <= nowUnix; });
    if (removed > 0)
        save();
}

void SocialDirectory::save() const {
    if (dataDir_.empty())
        return;
    json identities = json::array();
    for (const auto& [id, identity] : identities_)
        identities.push_back({{"id", identity.id}, {"name", identity.name}});
    json friendships = json::array();
    // Each friendship is in the set twice; writing the pair whose first id is smaller stores it
    // once, and load() adds the reverse again.
    for (const auto& [a, b] : friendships_)
        if (a < b)
            friendships.push_back({a, b});
    json tokens = json::array();
    for (const auto& [hash, grant] : tokens_)
        tokens.push_back({{"hash", hash},
                          {"user", grant.user},
                          {"app", grant.app},
                          {"permissions", grant.permissions},
                          {"expires", grant.expiresUnix}});
    const json file = {{"version", kFileVersion},
                       {"identities", identities},
                       {"friendships", friendships},
                       {"tokens", tokens}};
    replaceFile(fileIn(dataDir_), file.dump(1) + "\n");
}

void SocialDirectory::load() {
    const auto file = fileIn(dataDir_);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return; // first start
    std::stringstream text;
    text << in.rdbuf();
    const auto corrupt = [&file](const std::string& why) {
        return fault(file,
                     "corrupt (" + why + "); move it away to start with an empty social sandbox");
    };
    json root;
    try {
        root = json::parse(text.str());
    } catch (const json::exception& e) {
        throw corrupt(std::string("not JSON: ") + e.what());
    }
    // corrupt() makes a std::runtime_error, which the json::exception handler below does not
    // catch, so these messages leave unchanged; missing keys and wrong types are json exceptions
    // and get wrapped there.
    try {
        if (!root.is_object() || root.at("version").get<int>() != kFileVersion)
            throw corrupt("unknown version");
        // Identities come first, because friendships and tokens are checked against them.
        for (const auto& entry : root.at("identities")) {
            Identity identity{entry.at("id").get<std::string>(),
                              entry.at("name").get<std::string>()};
            if (identity.id.size() != kIdDigits ||
                !std::ranges::all_of(identity.id, [](char c) { return c >= '0' && c <= '9'; }) ||
                !isValidName(identity.name))
                throw corrupt("bad identity " + identity.id);
            if (!identities_.emplace(identity.id, identity).second)
                throw corrupt("identity " + identity.id + " twice");
        }
        for (const auto& pair : root.at("friendships")) {
            const auto a = pair.at(0).get<std::string>();
            const auto b = pair.at(1).get<std::string>();
            if (a == b || !identities_.contains(a) || !identities_.contains(b))
                throw corrupt("friendship of unknown identities");
            friendships_.emplace(a, b);
            friendships_.emplace(b, a);
        }
        for (const auto& entry : root.at("tokens")) {
            Grant grant{entry.at("user").get<std::string>(), entry.at("app").get<std::string>(),
                        entry.at("permissions").get<std::vector<std::string>>(),
                        entry.at("expires").get<int64_t>()};
            const auto hash = entry.at("hash").get<std::string>();
            if (hash.size() != crypto_generichash_BYTES * 2 || !identities_.contains(grant.user))
                throw corrupt("bad token record");
            tokens_.emplace(hash, std::move(grant));
        }
    } catch (const json::exception& e) {
        throw corrupt(e.what());
    }
}

} // namespace server::social
