/*
 * Wraps one SQLite connection and its prepared statements behind Status and Result values.
 * SqliteDatabase owns the connection through a unique_ptr whose Closer calls sqlite3_close_v2, and
 * prepare() hands each SqliteStatement its compiled statement together with a non-owning pointer
 * to that connection, so a failed step can quote the connection's last message. Every failure is
 * turned into text from sqlite3_errmsg, or from sqlite3_exec's own message for execute(). The open
 * functions must succeed before any other call uses the connection.
 */
#include "library/sqlite_database.h"

#include <sqlite3.h>

#include <chrono>
#include <new>
#include <string>
#include <thread>

namespace nc {
namespace {

// Both the wait SQLite does by itself on a lock and executeWhenFree's own deadline last this long;
// at 10 ms a pause, that is about 500 further attempts at most.
constexpr int kBusyTimeoutMilliseconds = 5000;
constexpr std::chrono::milliseconds kBusyRetryPause{10};

// sqlite3_errmsg reports the connection's latest failure; a null handle, left when SQLite could
// not even allocate one, gives "no database" instead.
Status statementFailure(sqlite3* database, std::string_view what) {
  return Status::failure(std::string(what) + ": " + (database != nullptr ? sqlite3_errmsg(database) : "no database"));
}

}  // namespace

void SqliteStatement::Finalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
  sqlite3_bind_int64(statement_.get(), index, value);
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the viewed buffer need not outlive
  // the binding.
  sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, std::string_view bytes) {
  sqlite3_bind_blob64(statement_.get(), index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
  sqlite3_bind_null(statement_.get(), index);
  return *this;
}

// SQLITE_ROW and SQLITE_DONE are the only successes; the message is taken before the reset so that
// the next step() starts the statement over.
Result<bool> SqliteStatement::step() {
  const int result = sqlite3_step(statement_.get());
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  Status failure = statementFailure(database_, "library");
  sqlite3_reset(statement_.get());
  return failure;
}

// Rows are stepped through and dropped until done or failure; clearing the bindings keeps this
// use's parameters from leaking into the next one.
Status SqliteStatement::run() {
  Result<bool> stepped = step();
  while (stepped.isOk() && *stepped) stepped = step();
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
  return stepped.status();
}

void SqliteStatement::reset() {
  sqlite3_reset(statement_.get());
  sqlite3_clear_bindings(statement_.get());
}

std::int64_t SqliteStatement::columnInteger(int column) const {
  return sqlite3_column_int64(statement_.get(), column);
}

// Reading the value as a blob returns TEXT and BLOB bytes as they are, zero bytes included; the
// size is asked after the pointer, the order SQLite requires, and NULL or an empty value gives an
// empty string.
std::string SqliteStatement::columnText(int column) const {
  const void* bytes = sqlite3_column_blob(statement_.get(), column);
  const int size = sqlite3_column_bytes(statement_.get(), column);
  if (bytes == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

bool SqliteStatement::columnIsNull(int column) const {
  return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

void SqliteDatabase::Closer::operator()(sqlite3* database) const {
  // With close_v2, statements not yet finalized keep the connection alive until the last of them
  // is finalized.
  sqlite3_close_v2(database);
}

Status SqliteDatabase::open(const std::filesystem::path& file) {
  return openWith(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW);
}

Status SqliteDatabase::openForReading(const std::filesystem::path& file) {
  // Not SQLITE_OPEN_READONLY: a read-only connection leaves a log file behind that it may not
  // remove. This one can tidy up as the last connection does, and query_only keeps it from
  // changing anything itself.
  Status opened = openWith(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
  // query_only is set only once the open has succeeded; when it fails, its failure is what the
  // caller gets.
  if (opened.isOk()) opened = execute("PRAGMA query_only = 1");
  return opened;
}

Status SqliteDatabase::openWith(const std::filesystem::path& file, int flags) {
  sqlite3* database = nullptr;
  // One thread at a time uses a connection (its owner guards it), so SQLite's own lock around
  // every call, column reads included, is left out.
  const int result = sqlite3_open_v2(file.c_str(), &database, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite usually hands back a handle even when opening fails; it is owned here so its message
  // can be read, then closed.
  database_.reset(database);
  if (result != SQLITE_OK) {
    Status failure = statementFailure(database, "cannot open " + file.string());
    database_.reset();
    return failure;
  }
  // Extended result codes make failures more precise (SQLITE_BUSY_SNAPSHOT is 517 rather than 5),
  // which is why executeWhenFree masks them back to their primary code.
  sqlite3_busy_timeout(database, kBusyTimeoutMilliseconds);
  sqlite3_extended_result_codes(database, 1);
  return Status::ok();
}

// The name ":memory:" gives a database private to this connection that vanishes when it closes.
Status SqliteDatabase::openInMemory() {
  sqlite3* database = nullptr;
  const int result =
      sqlite3_open_v2(":memory:", &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  database_.reset(database);
  if (result != SQLITE_OK) {
    Status failure = statementFailure(database, "cannot open a library in memory");
    database_.reset();
    return failure;
  }
  return Status::ok();
}

Status SqliteDatabase::execute(std::string_view sql) {
  // sqlite3_exec needs NUL-terminated text, which a string_view does not promise, so the SQL is
  // copied first.
  const std::string statements(sql);
  char* message = nullptr;
  if (sqlite3_exec(database_.get(), statements.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return Status::ok();
  std::string reason = message != nullptr ? message : "failed";
  // The message was allocated by SQLite and must go back through sqlite3_free.
  sqlite3_free(message);
  return Status::failure("library: " + reason);
}

bool SqliteDatabase::inTransaction() const {
  // Autocommit is off exactly while a BEGIN is in force; a closed connection counts as not in a
  // transaction.
  return database_ != nullptr && sqlite3_get_autocommit(database_.get()) == 0;
}

Status SqliteDatabase::executeWhenFree(std::string_view sql) {
  // The deadline counts from the first attempt, so SQLite's own busy waits inside each attempt use
  // up the same budget.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMilliseconds);
  for (;;) {
    Status result = execute(sql);
    // Only lock contention is retried: 517 & 0xFF is 5, SQLITE_BUSY, so it retries; any other
    // failure returns at once.
    const int code = sqlite3_errcode(database_.get()) & 0xFF;
    if (result.isOk() || (code != SQLITE_BUSY && code != SQLITE_LOCKED) ||
        std::chrono::steady_clock::now() >= deadline) {
      return result;
    }
    std::this_thread::sleep_for(kBusyRetryPause);
  }
}

Status SqliteDatabase::prepare(std::string_view sql, SqliteStatement& statement) {
  sqlite3_stmt* prepared = nullptr;
  // Passing the length lets the SQL be unterminated; only its first statement is compiled, and
  // PERSISTENT tells SQLite the statement will be kept and reused.
  if (sqlite3_prepare_v3(database_.get(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &prepared, nullptr) != SQLITE_OK) {
    return failure("cannot prepare a library query");
  }
  // Any statement this object held before is finalized here.
  statement.statement_.reset(prepared);
  statement.database_ = database_.get();
  return Status::ok();
}

Status SqliteDatabase::defineTextFunction(const char* name, TextFunction function) {
  // A lambda without captures converts to the plain function pointer the C API needs; the
  // program's own TextFunction travels in the function's user data.
  const auto call = [](sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    // For a value that is not NULL, a null text pointer means SQLite ran out of memory converting
    // it.
    if (text == nullptr) return sqlite3_result_error_nomem(context);
    const auto function = reinterpret_cast<TextFunction>(sqlite3_user_data(context));
    try {
      const std::string result =
          function(std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))));
      sqlite3_result_text64(context, result.data(), result.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (const std::bad_alloc&) {
      sqlite3_result_error_nomem(context);
    }
  };
  // DETERMINISTIC lets SQLite treat equal arguments as equal results, and INNOCUOUS lets schema
  // code such as triggers call the function even with SQLite's trusted_schema setting off.
  if (sqlite3_create_function_v2(database_.get(), name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                 reinterpret_cast<void*>(function), call, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return failure("cannot define the library function " + std::string(name));
  }
  return Status::ok();
}

std::int64_t SqliteDatabase::lastInsertId() const {
  return sqlite3_last_insert_rowid(database_.get());
}

Status SqliteDatabase::failure(std::string_view what) const {
  return statementFailure(database_.get(), what);
}

}  // namespace nc
