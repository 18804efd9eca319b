/*
 * Copies the live SQLite store to a new file and turns the result into a program exit status.
 * Control runs from backupCommand through backupStore, which first makes sure there is a source,
 * then has createPrivateFile claim the target name, and only then lets copyStore fill that file
 * through SQLite's backup API. Failures travel up as exceptions, and backupCommand prints them.
 */
#include "server/storage/store_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include <sqlite3.h>

#include "server/storage/sqlite.h"
#include "server/storage/sqlite_store.h"

namespace server::storage {

namespace {

/// Makes `target` empty with mode 0600 before SQLite opens it, so the copy of the hashes is
/// never readable by others, whatever the umask.
void createPrivateFile(const std::filesystem::path& target, bool overwrite) {
    if (overwrite && ::unlink(target.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("cannot replace " + target.string() + ": " + std::strerror(errno));
    // O_EXCL makes success mean that this call created the file, which is what entitles
    // backupStore to delete it later.
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            throw std::runtime_error(target.string() +
                                     " already exists; pass --force to overwrite it");
        throw std::runtime_error("cannot create " + target.string() + ": " + std::strerror(errno));
    }
    ::fchmod(fd, 0600);
    ::close(fd);
}

int64_t copyStore(const std::filesystem::path& source, const std::filesystem::path& target) {
    sqlite::Database from(source, false);
    sqlite3_busy_timeout(from.handle(), 5000);
    sqlite::Database to(target, false);
    sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!backup)
        to.check(sqlite3_errcode(to.handle()), "backup");
    // All pages in one step: one read transaction, hence one consistent snapshot.
    const int rc = sqlite3_backup_step(backup, -1);
    // The count is set by the step and must be read before finish frees the handle.
    const int64_t pages = sqlite3_backup_pagecount(backup);
    sqlite3_backup_finish(backup);
    // Checked after finish so that the handle is released on failure too; SQLITE_OK would mean
    // pages remain, so only SQLITE_DONE counts.
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("backup failed: ") + sqlite3_errstr(rc));
    sqlite::Statement check(to, "PRAGMA quick_check(1)");
    if (!check.step() || check.text(0) != "ok")
        throw std::runtime_error("the copy failed its check: " + check.text(0));
    return pages;
}

} // namespace

int64_t backupStore(const std::filesystem::path& dataDir, const std::filesystem::path& target,
                    bool overwrite) {
    const auto source = SqliteStore::fileIn(dataDir);
    std::error_code ec;
    // Tested before the target is touched: with a wrong data folder, an existing backup survives
    // even when overwrite is set.
    if (!std::filesystem::is_regular_file(source, ec))
        throw std::runtime_error("no store at " + source.string());
    createPrivateFile(target, overwrite);
    // The try starts after createPrivateFile, so an "already exists" error never deletes the file
    // that was there.
    try {
        return copyStore(source, target);
    } catch (...) {
        ::unlink(target.c_str());
        throw;
    }
}

int backupCommand(const std::filesystem::path& dataDir, const std::filesystem::path& target,
                  bool overwrite) {
    try {
        const auto pages = backupStore(dataDir, target, overwrite);
        std::cout << "backed up " << SqliteStore::fileIn(dataDir).string() << " to "
                  << target.string() << " (" << pages << " pages)\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "backup: " << e.what() << '\n';
        return 1;
    }
}

} // namespace server::storage
