/*
 * Formats a mail, writes it under a hidden temporary name and renames it to its final name in the
 * same folder. Both names share one folder, so the rename stays within one file system and can be
 * atomic. The steps run in a fixed order, and a failure before the rename succeeds is returned as
 * a MailFailure.
 */
#include "server/backend/mail_outbox.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "server/backend/sodium_start.h"

namespace server::backend {
namespace {

// Reads errno, so it must run straight after the failed call, before another system call can
// overwrite the reason.
MailFailure writeFailed(const std::string& what) {
    return {MailError::WriteFailed, what + ": " + std::strerror(errno)};
}

std::string randomHex() {
    unsigned char bits[8];
    randombytes_buf(bits, sizeof bits);
    char hex[sizeof bits * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bits, sizeof bits);
    return hex;
}

// write may accept only part of the data, so the rest is offered again. A signal before anything
// was written only repeats the call, and a result of zero counts as failure, which keeps the loop
// from spinning.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const auto wrote = ::write(fd, data.data(), data.size());
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

} // namespace

// The clock is held by reference and must outlive the outbox.
MailOutbox::MailOutbox(std::filesystem::path folder, const Clock& clock)
    : folder_(std::move(folder)), clock_(clock) {
    startSodium();
}

std::optional<MailFailure> MailOutbox::send(const Mail& mail) {
    const int64_t now = clock_.unixSeconds();
    auto formatted = formatMail(mail, now, newMessageId(mail.from));
    if (auto* failure = std::get_if<MailFailure>(&formatted))
        return std::move(*failure);
    const auto& text = std::get<std::string>(formatted);

    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec)
        return MailFailure{MailError::WriteFailed, "cannot create outbox: " + ec.message()};
    ::chmod(folder_.c_str(), 0700);

    // The random part, 16 hexadecimal characters, keeps mails of the same second apart.
    const std::string name = std::to_string(now) + "-" + randomHex() + ".eml";
    const auto final = folder_ / name;
    const auto temporary = folder_ / ("." + name + ".tmp");
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return writeFailed("cannot create outbox file");
    // The umask may only narrow the mode; fchmod makes it exactly 0600 whatever it is.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    // The message is built before close, which could change errno.
    const auto failure = written ? std::nullopt : std::optional(writeFailed("cannot write mail"));
    ::close(fd);
    if (failure || ::rename(temporary.c_str(), final.c_str()) != 0) {
        auto reported = failure ? *failure : writeFailed("cannot rename mail");
        ::unlink(temporary.c_str());
        return reported;
    }
    // The rename itself is durable only once the folder is flushed.
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return std::nullopt;
}

} // namespace server::backend
