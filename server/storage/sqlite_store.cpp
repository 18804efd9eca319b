/*
 * Stores accounts, profile data, friends, tokens and event batches in one SQLite file through
 * prepared statements that are reused. Opening sets the connection up, checks the file, brings its
 * schema up to date and only then prepares the main statements, which need the tables.
 * Transactions nest three deep: a batch holds jobs, a job holds operations, and an operation made
 * of several statements is a Change that is undone unless keep() is reached. A statement must be
 * reset before it is bound again, by run() or by a Reset guard, since calls share the same ones.
 */
#include "server/storage/sqlite_store.h"

#include <sys/stat.h>

#include <sqlite3.h>

namespace server::storage {

using sqlite::Reset;
using sqlite::SqliteError;
using sqlite::Statement;

namespace {

/// One step of the schema. Applied in order, each in a transaction of its own that also sets
/// the file's user_version, so a file is always at exactly one version. Never edit a step that
/// has shipped: add the next one.
struct Migration {
    int version;
    const char* sql;
};

// Versions must rise through the array, as migrate walks it from the front and latestSchemaVersion
// reads the last entry. The UNIQUE and PRIMARY KEY constraints are what createAccount and
// updateAccount turn into Conflict; a UNIQUE column takes any number of NULLs, so accounts without
// an email do not clash. Tickets and recovery tokens have no reference to accounts, so storing one
// does not require that the account exists.
const Migration kMigrations[] = {
    {1, R"sql(
        CREATE TABLE accounts (
            id TEXT PRIMARY KEY,
            custom_id_hash TEXT UNIQUE,
            email TEXT UNIQUE,
            password_hash TEXT NOT NULL,
            display_name TEXT NOT NULL,
            created_at INTEGER NOT NULL
        ) STRICT, WITHOUT ROWID;
        CREATE TABLE social_ids (
            provider TEXT NOT NULL,
            social_id TEXT NOT NULL,
            account_id TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
            position INTEGER NOT NULL,
            PRIMARY KEY (provider, social_id)
        ) STRICT, WITHOUT ROWID;
        CREATE INDEX social_ids_by_account ON social_ids (account_id, position);
        CREATE TABLE profile_data (
            account_id TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
            key TEXT NOT NULL,
            value TEXT NOT NULL,
            updated_at INTEGER NOT NULL,
            permission INTEGER NOT NULL,
            PRIMARY KEY (account_id, key)
        ) STRICT, WITHOUT ROWID;
        -- rowid keeps the order friends were added in
        CREATE TABLE friends (
            owner_id TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
            friend_id TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
            UNIQUE (owner_id, friend_id)
        ) STRICT;
        CREATE TABLE tickets (
            hash TEXT PRIMARY KEY,
            account_id TEXT NOT NULL,
            expires_at INTEGER NOT NULL
        ) STRICT, WITHOUT ROWID;
        CREATE TABLE recovery_tokens (
            hash TEXT PRIMARY KEY,
            account_id TEXT NOT NULL,
            expires_at INTEGER NOT NULL
        ) STRICT, WITHOUT ROWID;
    )sql"},
    // Sessions are ended by account (a new password) and swept by expiry.
    {2, R"sql(
        CREATE INDEX tickets_by_account ON tickets (account_id);
        CREATE INDEX tickets_by_expiry ON tickets (expires_at);
        CREATE INDEX recovery_tokens_by_expiry ON recovery_tokens (expires_at);
    )sql"},
    // Analytics: a device's batches, each kept once, and their events. The account is not a
    // reference: events outlive the accounts that sent them.
    {3, R"sql(
        CREATE TABLE analytics_batches (
            id INTEGER PRIMARY KEY,
            device_id TEXT NOT NULL,
            batch_id TEXT NOT NULL,
            account_id TEXT,
            digest TEXT NOT NULL,
            received_at INTEGER NOT NULL,
            UNIQUE (device_id, batch_id)
        ) STRICT;
        CREATE INDEX analytics_batches_by_account ON analytics_batches (account_id);
        CREATE TABLE analytics_events (
            batch INTEGER NOT NULL REFERENCES analytics_batches (id) ON DELETE CASCADE,
            position INTEGER NOT NULL,
            name TEXT NOT NULL,
            params TEXT NOT NULL,
            device_time INTEGER NOT NULL,
            PRIMARY KEY (batch, position)
        ) STRICT, WITHOUT ROWID;
        CREATE INDEX analytics_events_by_name ON analytics_events (name);
    )sql"},
    // Analytics rows are swept by age, oldest first.
    {4, R"sql(
        CREATE INDEX analytics_batches_by_age ON analytics_batches (received_at, id);
    )sql"},
};

bool damaged(const SqliteError& e) {
    // The low byte of an extended code is the primary one: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primary = e.code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string restoreAdvice(const std::filesystem::path& file) {
    return "store file " + file.string() +
           " is damaged; stop, move it away and restore the latest backup "
           "(marbolt-server backup FILE)";
}

} // namespace

/// Every statement the store runs, prepared once.
struct SqliteStore::Statements {
    // Preparing fails on a table that does not exist, so this runs after migrate. Savepoint op
    // lies inside job when both are open, and the two names keep an operation's rollback from
    // reaching the whole job. ROLLBACK TO undoes the work but leaves the savepoint open, so a
    // RELEASE has to follow it. The expiry tests meet without a gap: ticketAccount takes
    // expires_at > now and the purges take expires_at <= now.
    explicit Statements(sqlite::Database& db)
        : savepoint(db, "SAVEPOINT op"), release(db, "RELEASE op"),
          rollbackTo(db, "ROLLBACK TO op"), beginJob(db, "SAVEPOINT job"),
          releaseJob(db, "RELEASE job"), rollbackJob(db, "ROLLBACK TO job"),
          begin(db, "BEGIN IMMEDIATE"), commit(db, "COMMIT"),
          insertAccount(db, "INSERT INTO accounts (id, custom_id_hash, email, password_hash, "
                            "display_name, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          updateAccount(db, "UPDATE accounts SET custom_id_hash = ?2, email = ?3, "
                            "password_hash = ?4, display_name = ?5 WHERE id = ?1"),
          accountExists(db, "SELECT 1 FROM accounts WHERE id = ?1"),
          accountById(db, kAccount + std::string(" WHERE id = ?1")),
          accountByCustomId(db, kAccount + std::string(" WHERE custom_id_hash = ?1")),
          accountByEmail(db, kAccount + std::string(" WHERE email = ?1")),
          accountBySocialId(db, kAccount + std::string(" WHERE id = (SELECT account_id FROM "
                                                       "social_ids WHERE provider = ?1 AND "
                                                       "social_id = ?2)")),
          socialIdsOf(db, "SELECT provider, social_id FROM social_ids WHERE account_id = ?1 "
                          "ORDER BY position"),
          insertSocialId(db, "INSERT INTO social_ids (provider, social_id, account_id, position) "
                             "VALUES (?1, ?2, ?3, ?4)"),
          deleteSocialIds(db, "DELETE FROM social_ids WHERE account_id = ?1"),
          allData(db, "SELECT key, value, updated_at, permission FROM profile_data "
                      "WHERE account_id = ?1"),
          oneData(db, "SELECT key, value, updated_at, permission FROM profile_data "
                      "WHERE account_id = ?1 AND key = ?2"),
          upsertData(db, "INSERT INTO profile_data (account_id, key, value, updated_at, "
                         "permission) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO UPDATE SET "
                         "value = excluded.value, updated_at = excluded.updated_at, "
                         "permission = excluded.permission"),
          deleteData(db, "DELETE FROM profile_data WHERE account_id = ?1 AND key = ?2"),
          addFriend(db, "INSERT OR IGNORE INTO friends (owner_id, friend_id) VALUES (?1, ?2)"),
          removeFriend(db, "DELETE FROM friends WHERE owner_id = ?1 AND friend_id = ?2"),
          friends(db, "SELECT friend_id FROM friends WHERE owner_id = ?1 ORDER BY rowid"),
          putTicket(db, "INSERT OR REPLACE INTO tickets (hash, account_id, expires_at) "
                        "VALUES (?1, ?2, ?3)"),
          ticketAccount(db, "SELECT account_id FROM tickets WHERE hash = ?1 AND expires_at > ?2"),
          revokeTickets(db, "DELETE FROM tickets WHERE account_id = ?1"),
          purgeTickets(db, "DELETE FROM tickets WHERE expires_at <= ?1"),
          putRecovery(db, "INSERT OR REPLACE INTO recovery_tokens (hash, account_id, expires_at) "
                          "VALUES (?1, ?2, ?3)"),
          takeRecovery(db, "DELETE FROM recovery_tokens WHERE hash = ?1 "
                           "RETURNING account_id, expires_at"),
          purgeRecovery(db, "DELETE FROM recovery_tokens WHERE expires_at <= ?1") {}

    // accountWhere reads these columns by number, 0 for id up to 5 for created_at, so a change of
    // order here must be made there too.
    static constexpr const char* kAccount =
        "SELECT id, custom_id_hash, email, password_hash, display_name, created_at FROM accounts";

    Statement savepoint, release, rollbackTo;
    Statement beginJob, releaseJob, rollbackJob, begin, commit;
    Statement insertAccount, updateAccount, accountExists;
    Statement accountById, accountByCustomId, accountByEmail, accountBySocialId;
    Statement socialIdsOf, insertSocialId, deleteSocialIds;
    Statement allData, oneData, upsertData, deleteData;
    Statement addFriend, removeFriend, friends;
    Statement putTicket, ticketAccount, revokeTickets, purgeTickets;
    Statement putRecovery, takeRecovery, purgeRecovery;
};

/// The analytics statements, prepared on first use: a file made at an older version for a test
/// has no analytics tables to prepare them against.
struct SqliteStore::AnalyticsStatements {
    // The limit of deleteOld sits in a subquery because SQLite takes LIMIT on a DELETE itself only
    // when built with that option. The events of a deleted batch go with it through ON DELETE
    // CASCADE.
    explicit AnalyticsStatements(sqlite::Database& db)
        : batchDigest(db, "SELECT digest FROM analytics_batches WHERE device_id = ?1 AND "
                          "batch_id = ?2"),
          insertBatch(db, "INSERT INTO analytics_batches (device_id, batch_id, account_id, "
                          "digest, received_at) VALUES (?1, ?2, ?3, ?4, ?5) RETURNING id"),
          insertEvent(db, "INSERT INTO analytics_events (batch, position, name, params, "
                          "device_time) VALUES (?1, ?2, ?3, ?4, ?5)"),
          batchesOf(db, "SELECT id, batch_id, account_id, digest, received_at FROM "
                        "analytics_batches WHERE device_id = ?1 ORDER BY id"),
          eventsOf(db, "SELECT name, params, device_time FROM analytics_events WHERE batch = ?1 "
                       "ORDER BY position"),
          deleteOld(db, "DELETE FROM analytics_batches WHERE id IN (SELECT id FROM "
                        "analytics_batches WHERE received_at < ?1 ORDER BY received_at, id "
                        "LIMIT ?2)") {}

    Statement batchDigest, insertBatch, insertEvent, batchesOf, eventsOf, deleteOld;
};

/// One operation as a savepoint: its own transaction when alone, a part of the batch's inside
/// the writer. Undone unless kept, so an operation refused half-way leaves nothing behind.
class SqliteStore::Change {
public:
    explicit Change(Statements& sql) : sql_(sql) { sql_.savepoint.run(); }
    ~Change() {
        if (kept_)
            return;
        // The destructor may run while another exception is on its way, and one leaving it would
        // end the program, so a failure stops here.
        try {
            sql_.rollbackTo.run();
            sql_.release.run();
        } catch (const SqliteError&) {
            // SQLite already rolled the transaction back; the error on its way says why.
        }
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    void keep() {
        // Released first and marked after: when the release fails, as the commit of a lone
        // operation may, kept_ is still false and the destructor rolls back.
        sql_.release.run();
        kept_ = true;
    }

private:
    Statements& sql_;
    bool kept_ = false;
};

std::filesystem::path SqliteStore::fileIn(const std::filesystem::path& dataDir) {
    return dataDir / "store.db";
}

int SqliteStore::latestSchemaVersion() {
    return std::end(kMigrations)[-1].version;
}

SqliteStore::SqliteStore(const std::filesystem::path& file, SqliteOptions options)
    : file_(file), db_(file, true) {
    // The file holds hashes of every secret: its owner's only, as the data folder is. The WAL
    // and shared-memory files SQLite makes take the same mode.
    ::chmod(file.c_str(), 0600);
    sqlite3_busy_timeout(db_.handle(), options.busyTimeoutMs);
    // Zero stands for the latest version; another number stops the migration there.
    const int target = options.schemaVersion ? options.schemaVersion : latestSchemaVersion();
    try {
        if (db_.scalar("PRAGMA journal_mode = WAL") != "wal")
            throw std::runtime_error("store file " + file.string() +
                                     ": the file system does not allow write-ahead logging");
        // In WAL mode FULL syncs the log at each commit, so that a committed batch survives a
        // power cut.
        db_.exec("PRAGMA synchronous = FULL");
        db_.exec("PRAGMA foreign_keys = ON");
        // The check comes before migrate, so a file found damaged is reported and no schema step
        // is applied to it.
        if (const auto found = problems(options.check); !found.empty())
            throw std::runtime_error(restoreAdvice(file) + "; the check found: " + found.front() +
                                     (found.size() > 1 ? " (and more)" : ""));
        migrate(target);
        sql_ = std::make_unique<Statements>(db_);
    } catch (const SqliteError& e) {
        if (damaged(e))
            throw std::runtime_error(restoreAdvice(file) + " (" + e.what() + ")");
        throw std::runtime_error("cannot open store file " + file.string() + ": " + e.what());
    }
}

SqliteStore::~SqliteStore() = default;

int SqliteStore::schemaVersion() {
    // A file just created answers 0, which is below the first step.
    return std::stoi(db_.scalar("PRAGMA user_version"));
}

std::vector<std::string> SqliteStore::problems(SqliteOptions::Check check) {
    Statement query(db_, check == SqliteOptions::Check::Full ? "PRAGMA integrity_check(20)"
                                                             : "PRAGMA quick_check(20)");
    std::vector<std::string> found;
    while (query.step())
        if (auto line = query.text(0); line != "ok")
            found.push_back(std::move(line));
    return found;
}

void SqliteStore::migrate(int target) {
    const int current = schemaVersion();
    if (current > latestSchemaVersion())
        throw std::runtime_error("store file " + file_.string() + " has schema version " +
                                 std::to_string(current) + ", newer than this server's " +
                                 std::to_string(latestSchemaVersion()) + "; run the newer server");
    for (const auto& step : kMigrations) {
        // A file at version 1 with target 4 takes steps 2, 3 and 4; one already at the target
        // takes none. A target below the current version changes nothing.
        if (step.version <= current || step.version > target)
            continue;
        db_.exec("BEGIN IMMEDIATE");
        try {
            db_.exec(step.sql);
            // A constant of this file, not input: pragmas take no bound parameters.
            db_.exec("PRAGMA user_version = " + std::to_string(step.version));
            db_.exec("COMMIT");
        } catch (...) {
            // After some errors SQLite has ended the transaction already, and a ROLLBACK without
            // one fails, which would replace the exception being passed on.
            if (!db_.autocommit())
                db_.exec("ROLLBACK");
            throw;
        }
    }
}

// The caller binds the query, which must select the columns of kAccount; this runs and resets it.
std::optional<Account> SqliteStore::accountWhere(Statement& query) const {
    std::optional<Account> found;
    {
        // The scope ends the account query before the social ids are read, also when no row is
        // found.
        const Reset done{query};
        if (!query.step())
            return std::nullopt;
        found.emplace();
        found->id = query.text(0);
        found->customIdHash = query.optionalText(1);
        found->email = query.optionalText(2);
        found->passwordHash = query.text(3);
        found->displayName = query.text(4);
        found->createdAt = query.integer(5);
    }
    auto& social = sql_->socialIdsOf;
    const Reset done{social};
    social.bind(1, found->id);
    while (social.step())
        found->socialIds.push_back({social.text(0), social.text(1)});
    return found;
}

// Called inside an open Change by writeData and addFriend, so the check and the write after it
// belong to the same transaction.
bool SqliteStore::accountExists(const std::string& id) const {
    auto& query = sql_->accountExists;
    const Reset done{query};
    return query.bind(1, id).step();
}

// Two ids get positions 0 and 1, and accountWhere reads them back in that order. The caller holds
// the Change, so a social id taken by another account also undoes the account row written before
// it.
void SqliteStore::insertSocialIds(const Account& account) {
    int64_t position = 0;
    for (const auto& social : account.socialIds)
        sql_->insertSocialId.bind(1, social.provider)
            .bind(2, social.id)
            .bind(3, account.id)
            .bind(4, position++)
            .run();
}

StoreError SqliteStore::createAccount(const Account& account) {
    Change change(*sql_);
    try {
        auto& insert = sql_->insertAccount;
        insert.bind(1, account.id)
            .bind(2, account.customIdHash)
            .bind(3, account.email)
            .bind(4, account.passwordHash)
            .bind(5, account.displayName)
            .bind(6, account.createdAt)
            .run();
        insertSocialIds(account);
    } catch (const SqliteError& e) {
        // Returning without keep() makes the destructor of change roll back. Only a taken id or
        // unique key counts as Conflict; another failure, such as a full disk, is passed on.
        if (e.isConstraint())
            return StoreError::Conflict;
        throw;
    }
    change.keep();
    return StoreError::None;
}

StoreError SqliteStore::updateAccount(const Account& account) {
    Change change(*sql_);
    try {
        auto& update = sql_->updateAccount;
        update.bind(1, account.id)
            .bind(2, account.customIdHash)
            .bind(3, account.email)
            .bind(4, account.passwordHash)
            .bind(5, account.displayName)
            .run();
        // Asked before the next statement runs, which would replace the count. SQLite counts a
        // matched row even when its values stay the same, so 0 means there is no such account.
        // created_at is not in the UPDATE and keeps its first value.
        if (db_.changes() == 0)
            return StoreError::Missing;
        // The whole list is replaced: left in place, the old rows would clash with the same ids
        // inserted again.
        sql_->deleteSocialIds.bind(1, account.id).run();
        insertSocialIds(account);
    } catch (const SqliteError& e) {
        if (e.isConstraint())
            return StoreError::Conflict;
        throw;
    }
    change.keep();
    return StoreError::None;
}

std::optional<Account> SqliteStore::accountById(const std::string& id) const {
    sql_->accountById.bind(1, id);
    return accountWhere(sql_->accountById);
}

std::optional<Account> SqliteStore::accountByCustomId(const std::string& customIdHash) const {
    sql_->accountByCustomId.bind(1, customIdHash);
    return accountWhere(sql_->accountByCustomId);
}

std::optional<Account> SqliteStore::accountByEmail(const std::string& email) const {
    sql_->accountByEmail.bind(1, email);
    return accountWhere(sql_->accountByEmail);
}

std::optional<Account> SqliteStore::accountBySocialId(const SocialId& social) const {
    sql_->accountBySocialId.bind(1, social.provider).bind(2, social.id);
    return accountWhere(sql_->accountBySocialId);
}

std::map<std::string, DataEntry> SqliteStore::data(const std::string& accountId,
                                                   const std::vector<std::string>& keys) const {
    std::map<std::string, DataEntry> out;
    const auto read = [&](Statement& query) {
        const Reset done{query};
        while (query.step())
            out[query.text(0)] = {query.text(1), query.integer(2),
                                  query.integer(3) ? Permission::Public : Permission::Private};
    };
    // No keys means all entries, and the loop below then has nothing to do. Otherwise a key
    // without a row is left out, and a key given twice is read twice into the same place.
    if (keys.empty()) {
        sql_->allData.bind(1, accountId);
        read(sql_->allData);
    }
    for (const auto& key : keys) {
        sql_->oneData.bind(1, accountId).bind(2, key);
        read(sql_->oneData);
    }
    return out;
}

StoreError SqliteStore::writeData(const std::string& accountId, const DataChanges& changes) {
    Change change(*sql_);
    if (!accountExists(accountId))
        return StoreError::Missing;
    for (const auto& [key, entry] : changes) {
        // A change without an entry deletes the key, and deleting an absent key is no error. The
        // permission goes in as 1 for Public and 0 for Private, as data() reads it.
        if (entry)
            sql_->upsertData.bind(1, accountId)
                .bind(2, key)
                .bind(3, entry->value)
                .bind(4, entry->updatedAt)
                .bind(5, int64_t{entry->permission == Permission::Public})
                .run();
        else
            sql_->deleteData.bind(1, accountId).bind(2, key).run();
    }
    change.keep();
    return StoreError::None;
}

StoreError SqliteStore::addFriend(const std::string& ownerId, const std::string& friendId) {
    Change change(*sql_);
    // Tested first because OR IGNORE covers a repeated pair but not a foreign key: a missing
    // account would throw instead of giving Missing. A repeated pair keeps its row and so its
    // place in the list.
    if (!accountExists(ownerId) || !accountExists(friendId))
        return StoreError::Missing;
    sql_->addFriend.bind(1, ownerId).bind(2, friendId).run();
    change.keep();
    return StoreError::None;
}

void SqliteStore::removeFriend(const std::string& ownerId, const std::string& friendId) {
    // A single statement is atomic by itself, so it needs no Change.
    sql_->removeFriend.bind(1, ownerId).bind(2, friendId).run();
}

std::vector<std::string> SqliteStore::friends(const std::string& ownerId) const {
    auto& query = sql_->friends;
    const Reset done{query};
    query.bind(1, ownerId);
    std::vector<std::string> out;
    while (query.step())
        out.push_back(query.text(0));
    return out;
}

void SqliteStore::putTicket(const Token& ticket) {
    sql_->putTicket.bind(1, ticket.hash).bind(2, ticket.accountId).bind(3, ticket.expiresAt).run();
}

std::optional<std::string> SqliteStore::ticketAccount(const std::string& hash,
                                                      UnixSeconds now) const {
    auto& query = sql_->ticketAccount;
    const Reset done{query};
    if (!query.bind(1, hash).bind(2, now).step())
        return std::nullopt;
    return query.text(0);
}

void SqliteStore::revokeTickets(const std::string& accountId) {
    sql_->revokeTickets.bind(1, accountId).run();
}

void SqliteStore::putRecoveryToken(const Token& token) {
    sql_->putRecovery.bind(1, token.hash).bind(2, token.accountId).bind(3, token.expiresAt).run();
}

std::optional<std::string> SqliteStore::takeRecoveryToken(const std::string& hash,
                                                          UnixSeconds now) {
    // The DELETE goes by hash alone, so an expired token is removed too, and a second call with
    // its hash finds nothing. The caller gets the account only if the returned expiry lies after
    // now.
    auto& take = sql_->takeRecovery;
    std::optional<std::string> account;
    {
        const Reset done{take};
        if (take.bind(1, hash).step() && take.integer(1) > now)
            account = take.text(0);
        // RETURNING hands rows out before the delete is complete: run it to the end.
        while (take.step()) {
        }
    }
    return account;
}

void SqliteStore::purgeExpired(UnixSeconds now) {
    Change change(*sql_);
    sql_->purgeTickets.bind(1, now).run();
    sql_->purgeRecovery.bind(1, now).run();
    change.keep();
}

void SqliteStore::beginBatch() {
    // The order of calls is beginBatch, then beginJob and endJob around each job, then commitBatch
    // or abandonBatch. IMMEDIATE takes the write lock here, so waiting for another writer happens
    // before the first job and not in the middle of one.
    sql_->begin.run();
}

void SqliteStore::commitBatch() {
    // A COMMIT refused as busy leaves the transaction open, and abandonBatch can then end it.
    sql_->commit.run();
}

void SqliteStore::abandonBatch() {
    // With no transaction left there is nothing to undo, and a ROLLBACK would fail.
    if (!db_.autocommit())
        db_.exec("ROLLBACK");
}

void SqliteStore::beginJob() {
    sql_->beginJob.run();
}

void SqliteStore::endJob(bool keep) {
    // Some failures (a full disk, an I/O error) make SQLite roll back the whole transaction:
    // the jobs before this one are gone too, so the batch cannot commit.
    if (db_.autocommit())
        throw std::runtime_error("the batch's transaction was rolled back by the database");
    // When the second of three jobs is refused, its writes are undone and those of the first and
    // third can still commit. The savepoint is released in both cases, since ROLLBACK TO leaves it
    // open and the next job would nest inside it.
    if (!keep)
        sql_->rollbackJob.run();
    sql_->releaseJob.run();
}

SqliteStore::AnalyticsStatements& SqliteStore::analyticsSql() const {
    if (!analyticsSql_)
        analyticsSql_ = std::make_unique<AnalyticsStatements>(db_);
    return *analyticsSql_;
}

BatchPut SqliteStore::putEventBatch(const EventBatch& batch) {
    auto& sql = analyticsSql();
    Change change(*sql_);
    {
        auto& taken = sql.batchDigest;
        const Reset done{taken};
        // The same batch sent again gives Repeated, and the same id with another digest gives
        // Conflict; either way nothing is written. The guard resets the statement before change
        // rolls back.
        if (taken.bind(1, batch.deviceId).bind(2, batch.batchId).step())
            return taken.text(0) == batch.digest ? BatchPut::Repeated : BatchPut::Conflict;
    }
    int64_t id = 0;
    {
        auto& insert = sql.insertBatch;
        const Reset done{insert};
        insert.bind(1, batch.deviceId)
            .bind(2, batch.batchId)
            .bind(3, batch.accountId)
            .bind(4, batch.digest)
            .bind(5, batch.receivedAt);
        if (!insert.step())
            throw std::runtime_error("the batch insert returned no id");
        id = insert.integer(0);
        while (insert.step()) {
        }
    }
    int64_t position = 0;
    // The positions 0, 1, 2 keep the events in order and the primary key distinct. If one insert
    // throws, the Change takes the batch row back as well; otherwise a retry would be answered
    // Repeated with part of the events absent.
    for (const auto& event : batch.events)
        sql.insertEvent.bind(1, id)
            .bind(2, position++)
            .bind(3, event.name)
            .bind(4, event.params)
            .bind(5, event.deviceTimeMs)
            .run();
    change.keep();
    return BatchPut::Stored;
}

std::size_t SqliteStore::deleteEventBatchesBefore(UnixSeconds cutoff, std::size_t limit) {
    auto& sql = analyticsSql();
    Change change(*sql_);
    // The limit counts batches, not events. The largest 64-bit size_t becomes -1 here, which
    // SQLite reads as no limit.
    sql.deleteOld.bind(1, cutoff).bind(2, static_cast<int64_t>(limit)).run();
    // Rows removed by the cascade are not counted: two batches of five events each give 2.
    const auto deleted = static_cast<std::size_t>(sqlite3_changes64(db_.handle()));
    change.keep();
    return deleted;
}

std::vector<EventBatch> SqliteStore::eventBatches(const std::string& deviceId) const {
    auto& sql = analyticsSql();
    // The row id is kept beside each batch because the events are looked up by it once the first
    // query is done.
    std::vector<std::pair<int64_t, EventBatch>> found;
    {
        auto& query = sql.batchesOf;
        const Reset done{query};
        query.bind(1, deviceId);
        while (query.step()) {
            EventBatch batch;
            batch.deviceId = deviceId;
            batch.batchId = query.text(1);
            batch.accountId = query.optionalText(2);
            batch.digest = query.text(3);
            batch.receivedAt = query.integer(4);
            found.emplace_back(query.integer(0), std::move(batch));
        }
    }
    std::vector<EventBatch> out;
    for (auto& [id, batch] : found) {
        auto& events = sql.eventsOf;
        const Reset done{events};
        events.bind(1, id);
        while (events.step())
            batch.events.push_back({events.text(0), events.text(1), events.integer(2)});
        out.push_back(std::move(batch));
    }
    return out;
}

} // namespace server::storage
