/*
 * Keeps, per account, the latest time up to which its session tokens are refused, in a map
 * mirrored to a text file with one "account time" pair a line. The constructor loads the file
 * without locking, since no other thread can hold the object yet. After that a revocation changes
 * the map and rewrites the whole file under the mutex, while lookups read only the map under the
 * same mutex.
 */
#include "server/identity/session_revocations.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {
namespace {

/// Writes `text` to `path` whole: a temporary file, flushed to disk, then renamed over it.
void writeDurably(const std::filesystem::path& path, const std::string& text) {
    const auto temporary = path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot write " + temporary);
    // A short write counts as a failure. The target is touched only by the rename, so after any
    // earlier failure it still holds the previous list.
    const bool wrote = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!wrote || !synced || ::rename(temporary.c_str(), path.c_str()) != 0)
        throw std::runtime_error("cannot write " + path.string());
    // The rename is durable only once the folder is.
    const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

SessionRevocations::SessionRevocations(std::filesystem::path file, int64_t keepSeconds)
    : file_(std::move(file)), keepSeconds_(keepSeconds) {
    if (file_.empty())
        return;
    std::ifstream in(file_);
    if (!in) {
        // An absent file means nothing was revoked yet. One that exists but cannot be opened must
        // stop the start, or the revoked sessions would be accepted again.
        if (std::filesystem::exists(file_))
            throw std::runtime_error("cannot read " + file_.string());
        return;
    }
    std::string account;
    int64_t upTo = 0;
    while (in >> account >> upTo) {
        auto& known = revokedUpTo_[account];
        // An account listed twice keeps its latest time; a new entry starts at 0.
        known = std::max(known, upTo);
    }
}

std::filesystem::path SessionRevocations::fileIn(const std::filesystem::path& dataDir) {
    return dataDir / "revoked-sessions";
}

void SessionRevocations::revokeUpTo(const std::string& account, int64_t unixSeconds) {
    std::lock_guard lock(mutex_);
    auto& known = revokedUpTo_[account];
    // The time never moves back: revoking up to 500 after 800 leaves 800.
    known = std::max(known, unixSeconds);
    // Still under the lock, which rewrite relies on and does not take itself. If the write throws,
    // the map keeps the new time, so this process goes on refusing those tokens.
    rewrite(unixSeconds);
}

int64_t SessionRevocations::revokedUpTo(const std::string& account) const {
    std::lock_guard lock(mutex_);
    const auto it = revokedUpTo_.find(account);
    return it == revokedUpTo_.end() ? 0 : it->second;
}

bool SessionRevocations::revoked(const TokenClaims& claims) const {
    if (claims.session.empty())
        return false;
    std::lock_guard lock(mutex_);
    const auto it = revokedUpTo_.find(claims.user);
    // Times are whole seconds, so a token minted in the very second of the revocation is refused
    // too.
    return it != revokedUpTo_.end() && claims.issuedUnix <= it->second;
}

// The revocation's own time serves as the present. With keepSeconds_ 7200 and now 10000, an entry
// at 2799 is dropped and one at 2800 stays.
void SessionRevocations::rewrite(int64_t now) {
    // A revocation older than the longest token lifetime refuses nothing any more.
    std::erase_if(revokedUpTo_,
                  [&](const auto& entry) { return entry.second + keepSeconds_ < now; });
    if (file_.empty())
        return;
    std::ostringstream text;
    for (const auto& [account, upTo] : revokedUpTo_)
        text << account << ' ' << upTo << '\n';
    writeDurably(file_, text.str());
}

} // namespace server
