/*
 * Wraps one prepared SQLite statement: the constructor prepares it, Bind and Step run it, and the
 * column readers copy values out. Every result code other than success goes to Fail, which throws
 * a user-readable StoreBusyError or StoreWriteError, or otherwise a SqliteError carrying SQLite's
 * message and the statement text.
 */
#include "library/sqlite_statement.h"

namespace cineshelf {

// The message reads "SQLite 错误 <code>: <SQLite's text> (<statement>)".
SqliteError::SqliteError(int code, const std::string& message, std::string_view sql)
    : std::runtime_error("SQLite 错误 " + std::to_string(code) + ": " + message + " (" +
                         std::string(sql) + ")"),
      code_(code) {}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db), sql_(sql) {
    const int code =
        sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
    if (code != SQLITE_OK) {
        Fail(code);
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::Bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text may go away before Step.
    const int code = sqlite3_bind_text(statement_, index, value.data(),
                                       static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) {
        Fail(code);
    }
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    const int code = sqlite3_bind_int64(statement_, index, value);
    if (code != SQLITE_OK) {
        Fail(code);
    }
    return *this;
}

void SqliteStatement::Reset() {
    sqlite3_reset(statement_);
    // Clearing leaves every parameter NULL until it is bound again.
    sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    Fail(code);
}

int SqliteStatement::ColumnCount() const { return sqlite3_column_count(statement_); }

std::string SqliteStatement::ColumnName(int column) const {
    const char* name = sqlite3_column_name(statement_, column);
    return name != nullptr ? name : "";
}

std::string SqliteStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    if (text == nullptr) {
        return {};
    }
    // The byte count is asked for after the text, so it matches the UTF-8 form just made; embedded
    // zero bytes are kept.
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

std::int64_t SqliteStatement::Int64(int column) const {
    return sqlite3_column_int64(statement_, column);
}

// Masking with 0xFF reduces an extended code to its primary one, so SQLITE_BUSY_SNAPSHOT is
// handled as SQLITE_BUSY.
void SqliteStatement::Fail(int code) const {
    // SQLite's own text ("database is locked") and the statement mean nothing to the user.
    if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED) {
        throw StoreBusyError(code);
    }
    if ((code & 0xFF) == SQLITE_FULL) {
        throw StoreWriteError(code, std::string(kStoreFullText));
    }
    if ((code & 0xFF) == SQLITE_READONLY) {
        throw StoreWriteError(code, std::string(kStoreReadOnlyText));
    }
    throw SqliteError(code, sqlite3_errmsg(db_), sql_);
}

}  // namespace cineshelf
