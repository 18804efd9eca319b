#pragma once
// Thin owners of SQLite handles: a connection and a prepared statement. Values reach SQL only
// through bound parameters. Every failure throws SqliteError with SQLite's own message.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace server::storage::sqlite {

/// A failed SQLite call; `code` is the extended result code.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const std::string& what) : std::runtime_error(what), code(code) {}
    int code;
    /// True for a UNIQUE or PRIMARY KEY violation.
    bool isConstraint() const;
};

/// One open connection.
class Database {
public:
    /// Opens `file`; creates it when `create`, read-only when `readOnly`.
    Database(const std::filesystem::path& file, bool create, bool readOnly = false);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Runs SQL that takes no parameters: schema, pragmas, transaction control.
    void exec(const std::string& sql);
    /// The first column of the first row of a parameterless query (a pragma's answer).
    std::string scalar(const std::string& sql);
    int64_t changes() const;
    /// True when no transaction is open (SQLite ends one by itself after some errors).
    bool autocommit() const;
    sqlite3* handle() const { return db_; }
    /// Throws SqliteError for a result code other than the ones given as fine.
    void check(int rc, std::string_view what, int fine = 0) const;

private:
    sqlite3* db_ = nullptr;
};

/// A prepared statement, reset after every run so it can be reused.
class Statement {
public:
    Statement(Database& db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// Binds parameters 1, 2, … in order; nullopt binds NULL.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) {
        return bind(index, std::string_view(text));
    }
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, const std::optional<std::string>& text);
    /// Steps once: true with a row to read, false when done. Throws on errors.
    bool step();
    /// Runs to the end and resets; for statements without results.
    void run();
    /// Clears the bindings and the position for the next run.
    void reset();

    std::string text(int column) const;
    std::optional<std::string> optionalText(int column) const;
    int64_t integer(int column) const;

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

/// Resets a statement when the scope that uses it ends, however it ends: a statement left
/// mid-way would hold its read transaction open.
struct Reset {
    Statement& statement;
    ~Reset() { statement.reset(); }
};

} // namespace server::storage::sqlite
