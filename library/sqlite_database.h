// A thin owner of one SQLite connection and its prepared statements, reporting failures as
// Status values with SQLite's own message.
//
// One connection belongs to one thread at a time; the caller guards it when threads share it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace nc {

class SqliteDatabase;

// One prepared statement. bind*() take 1-based parameter indexes; column*() 0-based columns
// of the current row. After step() has said "done" (or failed), the next step() starts over.
class SqliteStatement {
 public:
  SqliteStatement() = default;
  SqliteStatement(SqliteStatement&&) noexcept = default;
  SqliteStatement& operator=(SqliteStatement&&) noexcept = default;

  SqliteStatement& bind(int index, std::int64_t value);
  SqliteStatement& bind(int index, std::string_view text);  // as TEXT
  SqliteStatement& bindBlob(int index, std::string_view bytes);
  SqliteStatement& bindNull(int index);

  // Runs to the next row: true when there is one, false at the end; fails when the statement
  // failed.
  Result<bool> step();

  // Runs a statement that returns no rows (or ignores them), then resets it for the next use.
  Status run();

  // Calls `row(*this)` for each row, then resets the statement for the next use.
  template <typename RowFunction>
  Status forEachRow(RowFunction row) {
    Result<bool> stepped = step();
    for (; stepped.isOk() && *stepped; stepped = step()) row(static_cast<const SqliteStatement&>(*this));
    reset();
    return stepped.status();
  }

  // Resets the statement and clears its bindings.
  void reset();

  std::int64_t columnInteger(int column) const;
  std::string columnText(int column) const;  // TEXT or BLOB bytes; empty for NULL
  bool columnIsNull(int column) const;

 private:
  friend class SqliteDatabase;
  struct Finalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
  sqlite3* database_ = nullptr;
};

class SqliteDatabase {
 public:
  SqliteDatabase() = default;
  SqliteDatabase(SqliteDatabase&&) noexcept = default;
  SqliteDatabase& operator=(SqliteDatabase&&) noexcept = default;

  // Opens `file`, creating it when missing (never through a symbolic link's last component).
  Status open(const std::filesystem::path& file);
  // Opens an existing `file` for reading only (as the last connection to close, it may still
  // fold a killed writer's log into the file, as SQLite does).
  Status openForReading(const std::filesystem::path& file);
  // Opens a private database in memory.
  Status openInMemory();
  bool isOpen() const { return database_ != nullptr; }

  // Runs one or more statements that return no rows.
  Status execute(std::string_view sql);
  // The same, trying again while another connection holds a lock that SQLite does not wait
  // for by itself (a change of journal mode), up to the busy timeout.
  Status executeWhenFree(std::string_view sql);
  Status prepare(std::string_view sql, SqliteStatement& statement);

  // A text function of one argument that SQL on this connection (triggers included) may call as
  // `name`: NULL gives NULL, any other value is read as text. Deterministic, with no side effect.
  using TextFunction = std::string (*)(std::string_view);
  Status defineTextFunction(const char* name, TextFunction function);

  // True while a transaction is open. SQLite rolls a transaction back by itself after some
  // failures (disk full, I/O error), after which this is false.
  bool inTransaction() const;

  // The rowid of the last row inserted through this connection.
  std::int64_t lastInsertId() const;

  // "what: <SQLite's message of the last failure>".
  Status failure(std::string_view what) const;

 private:
  Status openWith(const std::filesystem::path& file, int flags);
  struct Closer {
    void operator()(sqlite3* database) const;
  };
  std::unique_ptr<sqlite3, Closer> database_;
};

}  // namespace nc
