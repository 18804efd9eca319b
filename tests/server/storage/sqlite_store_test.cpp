// What the SQLite store adds to the conformance suite: the file outlives the process, old files
// are migrated, damaged or newer ones are refused before anything is served.

#include <sys/stat.h>

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server/storage/sqlite.h"
#include "server/storage/sqlite_store.h"
#include "tests/server/storage/temp_folder.h"

namespace server::storage {
namespace {

using ::testing::HasSubstr;

// A minimal account with fixed name and time, so that whole accounts can be compared after reading
// them back. The tests set the sign-in keys they need themselves.
Account account(std::string id) {
    Account a;
    a.id = std::move(id);
    a.displayName = "name of " + a.id;
    a.createdAt = 1000;
    return a;
}

/// The error that opening `file` throws, or "" when it opens.
std::string openError(const std::filesystem::path& file, SqliteOptions options = {}) {
    // The store lives only inside this block, so the file is closed again when the result is
    // returned and the caller may overwrite it. Exceptions other than std::runtime_error pass
    // through to the test.
    try {
        SqliteStore store(file, options);
        return "";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

TEST(SqliteStore, EverythingSurvivesCloseAndReopen) {
    TempFolder folder;
    const auto file = SqliteStore::fileIn(folder.path());
    auto ann = account("A1");
    ann.email = "ann@example.org";
    ann.passwordHash = "argon";
    ann.socialIds = {{"social", "s-2"}, {"other", "o-1"}}; // order kept, not sorted
    auto bob = account("B2");
    bob.customIdHash = "device";
    const DataEntry coins{"500", 10, Permission::Public};
    {
        // This scope closes the first store before the second one opens, so what is read below
        // comes from the file and not from memory.
        SqliteStore store(file);
        ASSERT_EQ(store.createAccount(ann), StoreError::None);
        ASSERT_EQ(store.createAccount(bob), StoreError::None);
        ASSERT_EQ(store.writeData("A1", {{"Coins", coins}}), StoreError::None);
        ASSERT_EQ(store.addFriend("A1", "B2"), StoreError::None);
        store.putTicket({"ticket", "A1", 100});
        store.putRecoveryToken({"recovery", "B2", 100});
    }
    SqliteStore store(file);
    EXPECT_EQ(store.accountById("A1"), ann);
    EXPECT_EQ(store.accountByCustomId("device"), bob);
    EXPECT_EQ(store.data("A1", {}), (std::map<std::string, DataEntry>{{"Coins", coins}}));
    EXPECT_EQ(store.friends("A1"), std::vector<std::string>{"B2"});
    // Ticket and token were both stored with expiry 100, so at 50 they are still valid.
    EXPECT_EQ(store.ticketAccount("ticket", 50), "A1");
    EXPECT_EQ(store.takeRecoveryToken("recovery", 50), "B2");

    // Only its owner may read the file: it holds every password and ticket hash.
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; 0600 is read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SqliteStore, AFileOfTheLastVersionIsMigratedWithItsData) {
    TempFolder folder;
    const auto file = SqliteStore::fileIn(folder.path());
    // Counted back from the latest version, so the test follows every new migration. The check on
    // the two indexes at the end is tied to one particular step and has to be changed along with
    // it.
    const int previous = SqliteStore::latestSchemaVersion() - 1;
    {
        SqliteStore old(file, {.schemaVersion = previous});
        // Proves that the setup really is old; if the option had no effect, the rest would pass
        // without migrating anything.
        ASSERT_EQ(old.schemaVersion(), previous);
        ASSERT_EQ(old.createAccount(account("A1")), StoreError::None);
        ASSERT_EQ(old.writeData("A1", {{"Coins", DataEntry{"5", 1, Permission::Public}}}),
                  StoreError::None);
        old.putTicket({"ticket-a", "A1", 100});
        // B2 has no account here: the ticket is there to show that revoking those of A1 leaves
        // others alone.
        old.putTicket({"ticket-b", "B2", 100});
    }
    {
        SqliteStore store(file);
        EXPECT_EQ(store.schemaVersion(), SqliteStore::latestSchemaVersion());
        EXPECT_EQ(store.data("A1", {"Coins"}).at("Coins").value, "5");
        store.revokeTickets("A1");
        EXPECT_EQ(store.ticketAccount("ticket-a", 50), std::nullopt);
        EXPECT_EQ(store.ticketAccount("ticket-b", 50), "B2");
        // The migrated file takes what the newest steps added.
        EXPECT_EQ(store.putEventBatch({"device-a", "batch-1", "A1", "d", 60, {{"e", "{}", 1}}}),
                  BatchPut::Stored);
        EXPECT_TRUE(store.problems(SqliteOptions::Check::Full).empty());
    }
    // The last step made the indexes that revoking and purging look tickets up by.
    sqlite::Database db(file, false);
    // Asks the file's own schema table, because a missing index would change the speed of the
    // store's answers and not their content.
    sqlite::Statement index(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND "
                                "name IN ('tickets_by_account', 'tickets_by_expiry')");
    // A count without GROUP BY gives exactly one row, even when nothing matches, so this step has
    // to succeed.
    ASSERT_TRUE(index.step());
    EXPECT_EQ(index.integer(0), 2);
}

TEST(SqliteStore, AFileOfANewerServerIsRefused) {
    TempFolder folder;
    const auto file = SqliteStore::fileIn(folder.path());
    {
        SqliteStore store(file);
        ASSERT_EQ(store.createAccount(account("A1")), StoreError::None);
    }
    {
        sqlite::Database db(file, false);
        // Only the version number moves, one past the latest. The schema stays as it was, so the
        // refusal can rest on nothing but the number.
        db.exec("PRAGMA user_version = " + std::to_string(SqliteStore::latestSchemaVersion() + 1));
    }
    EXPECT_THAT(openError(file), HasSubstr("newer than this server"));
    // Refused without harm: the version is left for the newer server.
    sqlite::Database db(file, false);
    EXPECT_EQ(db.scalar("PRAGMA user_version"),
              std::to_string(SqliteStore::latestSchemaVersion() + 1));
}

TEST(SqliteStore, ADamagedFileIsRefusedAtOpen) {
    TempFolder folder;
    const auto file = SqliteStore::fileIn(folder.path());
    {
        SqliteStore store(file);
        // The 2000 accounts and 2000 values go in as one batch, which spares the setup a commit
        // for every write.
        store.beginBatch();
        for (int i = 0; i < 2000; ++i) {
            const auto id = "P" + std::to_string(i);
            ASSERT_EQ(store.createAccount(account(id)), StoreError::None);
            // The values alone come to 200,000 bytes; keys and accounts bring the file over the
            // 262,144 bytes required below.
            ASSERT_EQ(store.writeData(
                          id, {{"Blob", DataEntry{std::string(100, 'x'), i, Permission::Public}}}),
                      StoreError::None);
        }
        store.commitBatch();
    } // the last connection to close folds the log into the file
    const auto size = std::filesystem::file_size(file);
    // With more than 64 pages of 4096 bytes, the three inner offsets fall on different pages, well
    // clear of the first.
    ASSERT_GT(size, 64u * 4096);
    const auto pristine = folder.path() / "pristine.db";
    // Copying the main file alone is enough only because closing the store folded the log into it.
    // Each case starts again from this copy, so damage does not add up.
    std::filesystem::copy_file(file, pristine);
    struct Case {
        const char* where;
        uintmax_t offset;
    };
    // Rounds down to a page start, so the junk replaces one whole page and not parts of two. In a
    // file of 103 pages a quarter is 25.75 pages, which becomes page 25 at offset 102,400.
    const auto page = [&](double fraction) {
        return static_cast<uintmax_t>(static_cast<double>(size) * fraction) / 4096 * 4096;
    };
    for (const auto& c : std::vector<Case>{{"the header", 0},
                                           {"a quarter in", page(0.25)},
                                           {"the middle", page(0.5)},
                                           {"three quarters in", page(0.75)}}) {
        std::filesystem::copy_file(pristine, file,
                                   std::filesystem::copy_options::overwrite_existing);
        {
            // Both in and out are needed: out alone would empty the file instead of changing it in
            // place.
            std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
            bytes.seekp(static_cast<std::streamoff>(c.offset));
            const std::string junk(4096, '\xa5');
            bytes.write(junk.data(), static_cast<std::streamsize>(junk.size()));
        }
        // The stream above was closed at the end of its block, so the junk is in the file before
        // the store opens it.
        const auto error = openError(file);
        EXPECT_THAT(error, HasSubstr(file.string() + " is damaged")) << c.where;
        EXPECT_THAT(error, HasSubstr("backup")) << c.where;
    }
    // The same file unharmed opens.
    std::filesystem::copy_file(pristine, file, std::filesystem::copy_options::overwrite_existing);
    // Shows that the refusals came from the junk and not from copying the file back.
    EXPECT_EQ(openError(file), "");
}

} // namespace
} // namespace server::storage
