#pragma once
// The backend's store in an SQLite file of the data folder: WAL with synchronous=FULL, so a
// commit that returned survives a crash of the process or of the machine; the schema is
// migrated at open and the file checked before anything is served.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "server/storage/sqlite.h"
#include "server/storage/store.h"

namespace server::storage {

/// How an SqliteStore is opened.
struct SqliteOptions {
    /// What is checked at open. Quick walks every page and record; Full also matches every
    /// index against its table, which is what keeps an email or a device id to one account.
    /// Full is the default: on 100 000 values (11 MB) it takes 62 ms against Quick's 41 ms
    /// (bench/storage), little at start for a check of what the lookups rely on.
    enum class Check { Quick, Full };
    Check check = Check::Full;
    /// Migrates up to this version; lower only in tests, to make files of an older server.
    int schemaVersion = 0; // 0: the latest
    int busyTimeoutMs = 5000;
};

/// A Store in one SQLite file. One thread at a time: the writer's (StoreWriter).
class SqliteStore final : public BatchStore {
public:
    /// The store file of a data folder.
    static std::filesystem::path fileIn(const std::filesystem::path& dataDir);
    /// The schema version this build writes.
    static int latestSchemaVersion();

    /// Opens `file`, making it when missing, migrates it and checks it; throws
    /// std::runtime_error with a readable reason when the file is damaged, newer than this
    /// build, or cannot be opened.
    explicit SqliteStore(const std::filesystem::path& file, SqliteOptions options = {});
    ~SqliteStore() override;

    int schemaVersion();
    /// The problems an integrity check finds; empty when the file is sound.
    std::vector<std::string> problems(SqliteOptions::Check check);

    StoreError createAccount(const Account& account) override;
    std::optional<Account> accountById(const std::string& id) const override;
    std::optional<Account> accountByCustomId(const std::string& customIdHash) const override;
    std::optional<Account> accountByEmail(const std::string& email) const override;
    std::optional<Account> accountBySocialId(const SocialId& social) const override;
    StoreError updateAccount(const Account& account) override;

    std::map<std::string, DataEntry> data(const std::string& accountId,
                                          const std::vector<std::string>& keys) const override;
    StoreError writeData(const std::string& accountId, const DataChanges& changes) override;

    StoreError addFriend(const std::string& ownerId, const std::string& friendId) override;
    void removeFriend(const std::string& ownerId, const std::string& friendId) override;
    std::vector<std::string> friends(const std::string& ownerId) const override;

    void putTicket(const Token& ticket) override;
    std::optional<std::string> ticketAccount(const std::string& hash,
                                             UnixSeconds now) const override;
    void revokeTickets(const std::string& accountId) override;
    void putRecoveryToken(const Token& token) override;
    std::optional<std::string> takeRecoveryToken(const std::string& hash, UnixSeconds now) override;
    void purgeExpired(UnixSeconds now) override;

    BatchPut putEventBatch(const EventBatch& batch) override;
    std::vector<EventBatch> eventBatches(const std::string& deviceId) const override;
    std::size_t deleteEventBatchesBefore(UnixSeconds cutoff, std::size_t limit) override;

    void beginBatch() override;
    void commitBatch() override;
    void abandonBatch() override;
    void beginJob() override;
    void endJob(bool keep) override;

private:
    struct Statements;
    struct AnalyticsStatements;
    class Change;

    void migrate(int target);
    std::optional<Account> accountWhere(sqlite::Statement& query) const;
    bool accountExists(const std::string& id) const;
    /// The account's social ids, in their order (inside the caller's change).
    void insertSocialIds(const Account& account);
    AnalyticsStatements& analyticsSql() const;

    std::filesystem::path file_;
    // mutable: reads run prepared statements, which SQLite steps and resets
    mutable sqlite::Database db_;
    std::unique_ptr<Statements> sql_;
    mutable std::unique_ptr<AnalyticsStatements> analyticsSql_;
};

} // namespace server::storage
