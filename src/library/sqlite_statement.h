#pragma once

#include <sqlite3.h>
#include <cstdint>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cineshelf {

// The text of an SQL function's argument as UTF-8 bytes (empty for NULL); valid while the
// function runs.
inline std::string_view ValueText(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    return {text != nullptr ? text : "", static_cast<std::size_t>(size)};
}

// A failure of the SQLite layer, carrying SQLite's code and message and the statement text.
class SqliteError : public std::runtime_error {
  public:
    SqliteError(int code, const std::string& message, std::string_view sql);
    int code() const { return code_; }

  protected:
    struct Shown {};
    // An error whose message is `text` as it stands, for the user to read.
    SqliteError(Shown, int code, const std::string& text) : std::runtime_error(text), code_(code) {}

  private:
    int code_;
};

// What the user reads when another program (the window, a second command line) kept the
// library database locked for longer than the busy timeout.
inline constexpr std::string_view kStoreBusyText =
    "媒体库正被其他程序使用, 这次操作未完成, 请稍后再试";

// The database stayed locked by another connection for longer than the busy timeout. Nothing
// of the refused statement was written.
class StoreBusyError : public SqliteError {
  public:
    explicit StoreBusyError(int code) : SqliteError(Shown{}, code, std::string(kStoreBusyText)) {}
};

// A failure the user can do something about, said in words: the disk is full, the database
// file cannot be written.
class StoreWriteError : public SqliteError {
  public:
    StoreWriteError(int code, const std::string& text) : SqliteError(Shown{}, code, text) {}
};

inline constexpr std::string_view kStoreFullText = "磁盘空间不足, 媒体库无法写入, 这次操作未完成";
inline constexpr std::string_view kStoreReadOnlyText =
    "媒体库文件不可写 (只读, 或属于其他用户), 这次操作未完成";

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteCloser>;

// One prepared statement with bound text parameters; finalized when it goes out of scope.
class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds `value` as text (its bytes stored unchanged) to parameter `index` (from 1).
    SqliteStatement& Bind(int index, std::string_view value);
    SqliteStatement& Bind(int index, std::int64_t value);
    // Makes the statement ready to run again with new bindings.
    void Reset();

    // Steps once; true while a row is current.
    bool Step();

    int ColumnCount() const;
    std::string ColumnName(int column) const;
    // A value as text: NULL reads as "", a number as its decimal form.
    std::string Text(int column) const;
    std::int64_t Int64(int column) const;

  private:
    [[noreturn]] void Fail(int code) const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    std::string sql_;
};

}  // namespace cineshelf
