/*
 * Wraps SQLite's C calls so that handles close themselves and a failed open, prepare, bind or step
 * becomes a SqliteError. A Statement is prepared on a Database, then goes round bind, step or run,
 * and reset. It keeps a reference to the connection, and SQLite refuses to close one that still
 * has statements, so it must be destroyed before the Database.
 */
#include "server/storage/sqlite.h"

#include <sqlite3.h>

namespace server::storage::sqlite {

// Compares extended codes, so a foreign key or NOT NULL violation gives false.
bool SqliteError::isConstraint() const {
    return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

Database::Database(const std::filesystem::path& file, bool create, bool readOnly) {
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create && !readOnly)
        flags |= SQLITE_OPEN_CREATE;
    // One thread uses a connection at a time (the writer's), so SQLite's own mutex is not needed.
    flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // SQLite can hand back a handle even when opening fails, and the destructor does not run
        // after a throwing constructor, so it is closed here; closing null does nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqliteError(rc, "cannot open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() {
    sqlite3_close(db_);
}

void Database::check(int rc, std::string_view what, int fine) const {
    if (rc == SQLITE_OK || rc == fine)
        return;
    throw SqliteError(sqlite3_extended_errcode(db_),
                      std::string(what) + ": " + sqlite3_errmsg(db_));
}

void Database::exec(const std::string& sql) {
    check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), sql);
}

std::string Database::scalar(const std::string& sql) {
    Statement statement(*this, sql);
    return statement.step() ? statement.text(0) : std::string();
}

int64_t Database::changes() const {
    return sqlite3_changes64(db_);
}

bool Database::autocommit() const {
    return sqlite3_get_autocommit(db_) != 0;
}

Statement::Statement(Database& db, const std::string& sql) : db_(db) {
    db_.check(sqlite3_prepare_v3(db.handle(), sql.c_str(), static_cast<int>(sql.size()),
                                 SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr),
              sql);
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may end before the step.
    db_.check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT),
              "bind");
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    db_.check(sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    if (text)
        return bind(index, std::string_view(*text));
    db_.check(sqlite3_bind_null(stmt_, index), "bind");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Code and message are read before the reset, because later calls on the connection can
    // replace them.
    const int code = sqlite3_extended_errcode(db_.handle());
    const std::string message = sqlite3_errmsg(db_.handle());
    sqlite3_reset(stmt_);
    throw SqliteError(code, std::string(sqlite3_sql(stmt_)) + ": " + message);
}

void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::text(int column) const {
    // The length comes from SQLite, so zero bytes inside a value survive. NULL and the empty text
    // both give an empty string; optionalText tells them apart.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL)
        return std::nullopt;
    return text(column);
}

int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

} // namespace server::storage::sqlite
