// A small RAII wrapper over SQLite's C library: a database connection, a
// prepared statement and a transaction. SQL text is always a constant of
// ours (or made of our constants alone); every value from outside goes in
// through a bound parameter.
//
// Every failure throws ESqlite with SQLite's own words and its primary
// result code (SQLITE_BUSY, SQLITE_FULL, ...), so the store can say what is
// wrong with the file in one line.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace History::Sql {

class ESqlite : public std::runtime_error {
 public:
  ESqlite(int code, const std::string& what, int systemErrno = 0)
      : std::runtime_error(what), Code_(code), SystemErrno_(systemErrno) {}
  // The primary result code (the low byte of an extended one).
  [[nodiscard]] int Code() const { return Code_; }
  // The errno of the system call that failed, when one did (0: none).
  [[nodiscard]] int SystemErrno() const { return SystemErrno_; }

 private:
  int Code_;
  int SystemErrno_;
};

enum class TOpen {
  ReadOnly,
  // Read-only, and the file is known not to change: no locks, no WAL index
  // (a store on read-only media, where neither could be made).
  Immutable,
  ReadWrite,
  Create,
};

class TDatabase {
 public:
  // Opens the file at `path` (never a URI, whatever its text); throws
  // ESqlite when it cannot be opened.
  TDatabase(const std::string& path, TOpen mode);
  ~TDatabase();
  TDatabase(const TDatabase&) = delete;
  TDatabase& operator=(const TDatabase&) = delete;

  // Runs constant SQL that returns no rows (schema, pragmas, BEGIN).
  void Execute(const char* sql);
  // How long a statement waits for another connection's lock before it
  // fails with SQLITE_BUSY.
  void SetBusyTimeout(int milliseconds);
  [[nodiscard]] std::int64_t LastInsertId() const;
  [[nodiscard]] int Changes() const;
  [[nodiscard]] sqlite3* Handle() const { return Db_; }

  // Throws ESqlite for `code` (not SQLITE_OK) with the connection's message.
  [[noreturn]] void Fail(int code) const;

 private:
  sqlite3* Db_ = nullptr;
};

// One prepared statement. Parameters are numbered from 1, columns from 0,
// as in SQLite. Its row is read as Pq::TRow reads one (the stores'
// History::ColumnReader).
class TStatement {
 public:
  TStatement(TDatabase& db, const char* sql);
  ~TStatement();
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int index, std::int64_t value);
  TStatement& Bind(int index, int value) { return Bind(index, std::int64_t{value}); }
  TStatement& Bind(int index, double value);
  // 1 or 0: SQLite has no boolean.
  TStatement& Bind(int index, bool value) { return Bind(index, std::int64_t{value ? 1 : 0}); }
  TStatement& Bind(int index, std::string_view text);
  TStatement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  TStatement& Bind(int index, const std::string& text) {
    return Bind(index, std::string_view(text));
  }
  TStatement& BindNull(int index);
  template <typename T>
  TStatement& Bind(int index, const std::optional<T>& value) {
    return value ? Bind(index, *value) : BindNull(index);
  }

  // Steps once: true with a row to read, false when done.
  bool Step();
  // Steps a statement that returns no row, then resets it for the next use.
  void Run();
  // Ready to run again with new bindings.
  void Reset();

  [[nodiscard]] bool IsNull(int column) const;
  [[nodiscard]] std::int64_t Int(int column) const;
  [[nodiscard]] double Real(int column) const;
  [[nodiscard]] std::string Text(int column) const;
  [[nodiscard]] std::optional<std::int64_t> OptionalInt(int column) const;
  [[nodiscard]] std::optional<double> OptionalReal(int column) const;
  // Any value but 0 is true.
  [[nodiscard]] std::optional<bool> OptionalBool(int column) const;
  [[nodiscard]] std::optional<std::string> OptionalText(int column) const;

 private:
  TDatabase& Db_;
  sqlite3_stmt* Stmt_ = nullptr;
};

// Resets a statement kept for many uses when the scope of one use ends, so
// that it holds no read transaction (nor a snapshot of the store) between
// them, whatever ended it.
class TResetAfter {
 public:
  explicit TResetAfter(TStatement& statement) : Statement_(statement) {}
  ~TResetAfter() { Statement_.Reset(); }
  TResetAfter(const TResetAfter&) = delete;
  TResetAfter& operator=(const TResetAfter&) = delete;

 private:
  TStatement& Statement_;
};

// BEGIN IMMEDIATE on construction (the write lock is taken at once, so a
// busy store fails before anything is done), ROLLBACK unless Commit ran.
class TTransaction {
 public:
  explicit TTransaction(TDatabase& db);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void Commit();

 private:
  TDatabase& Db_;
  bool Open_ = true;
};

}  // namespace History::Sql
