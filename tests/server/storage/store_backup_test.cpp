// `marbolt-server backup FILE` on a real store that is still open and writing.

#include <sys/stat.h>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server/storage/sqlite_store.h"
#include "tests/server/storage/child_process.h"
#include "tests/server/storage/temp_folder.h"

namespace server::storage {
namespace {

using ::testing::HasSubstr;

// How one run of the server binary ended. An exitCode of -1 means that it did not exit normally,
// for instance because a signal ended it.
struct Run {
    int exitCode;
    std::string output;
};

Run backup(const std::filesystem::path& data, const std::filesystem::path& file, bool force) {
    std::vector<std::string> args = {MARBOLT_SERVER_BINARY, "backup", file.string(), "--data",
                                     data.string()};
    if (force)
        args.push_back("--force");
    ChildProcess child(args);
    Run run{};
    // Output is read to its end before the wait: a child that fills its pipe while nobody reads
    // would block and never exit.
    run.output = child.rest();
    const int status = child.wait();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A file that cannot be opened reads as an empty string, so a target that does not exist can be
// compared before and after a run too.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Backup, CopiesTheRunningStoreIntoAPrivateFileAndNeverOverwritesUnasked) {
    TempFolder folder;
    const auto data = folder.path() / "data";
    std::filesystem::create_directory(data);
    // The store stays open: its last writes are in the log, not yet in the main file.
    SqliteStore store(SqliteStore::fileIn(data));
    Account ann;
    ann.id = "A1";
    ann.email = "ann@example.org";
    ASSERT_EQ(store.createAccount(ann), StoreError::None);
    ASSERT_EQ(store.writeData("A1", {{"Coins", DataEntry{"500", 1, Permission::Public}}}),
              StoreError::None);

    const auto copy = folder.path() / "copy.db";
    const auto keptAside = folder.path() / "kept.db";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the first run.
    std::ofstream(keptAside) << "not a store";
    struct Case {
        const char* what;
        std::filesystem::path data, file;
        bool force;
        int exitCode;
        const char* says;
    };
    // The order matters: the refused run must find the kept file untouched before the forced run
    // replaces it.
    for (const auto& c : std::vector<Case>{
             {"a new file", data, copy, false, 0, "backed up"},
             {"over an existing file", data, keptAside, false, 1, "already exists"},
             {"over it with --force", data, keptAside, true, 0, "backed up"},
             {"a folder without a store", folder.path(), folder.path() / "x.db", false, 1,
              "no store at"},
         }) {
        const auto before = contents(c.file);
        const auto run = backup(c.data, c.file, c.force);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.says)) << c.what;
        if (c.exitCode != 0) {
            EXPECT_EQ(contents(c.file), before) << c.what << ": left as it was";
            continue;
        }
        struct stat info {};
        ASSERT_EQ(::stat(c.file.c_str(), &info), 0) << c.what;
        // This holds for the forced run too, where the target was an ordinary file made by an
        // ofstream: its old mode must not carry over.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << c.what;
        // The copy is opened as a store of its own, with the full check, while the source is still
        // open. It must hold the writes made before the backup.
        SqliteStore restored(c.file, {.check = SqliteOptions::Check::Full});
        EXPECT_EQ(restored.accountByEmail("ann@example.org"), ann) << c.what;
        EXPECT_EQ(restored.data("A1", {}).at("Coins").value, "500") << c.what;
    }
    // The comparison in the loop cannot show this, since contents() gives the same empty string
    // for a missing file and an empty one.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "x.db"));
}

} // namespace
} // namespace server::storage
