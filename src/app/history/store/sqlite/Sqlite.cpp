/*
 * Opens SQLite files and runs prepared statements and transactions on them, throwing ESqlite when
 * opening, binding or stepping fails. A statement is bound, stepped to each row, read, and reset
 * before it is bound again; the column readers serve the row that Step last reached. Statements
 * and transactions borrow their database, so they must be destroyed before it.
 */
#include "app/history/store/sqlite/Sqlite.h"

#include <sqlite3.h>

#include <cctype>

namespace History::Sql {

namespace {

int Flags(TOpen mode) {
  switch (mode) {
    case TOpen::ReadOnly:
      return SQLITE_OPEN_READONLY;
    case TOpen::Immutable:
      // This mode needs the URI flag because "immutable=1" is passed in the query of a URI.
      return SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    case TOpen::ReadWrite:
      return SQLITE_OPEN_READWRITE;
    case TOpen::Create:
      break;
  }
  return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
}

// A URI naming the file, every byte but the unreserved ones escaped, so no
// character of the path reads as the URI's own.
std::string FileUri(const std::string& path, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : path) {
    // Unsigned, since a byte of 0x80 or more can be negative as a char, which isalnum does not
    // accept and which would index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += c;
    } else {
      uri += {'%', kHex[byte >> 4], kHex[byte & 0xf]};
    }
  }
  return uri + "?" + query;
}

}  // namespace

TDatabase::TDatabase(const std::string& path, TOpen mode) {
  const std::string name = mode == TOpen::Immutable ? FileUri(path, "immutable=1") : path;
  // NOMUTEX: a connection is used by one thread; EXRESCODE: the codes say
  // which kind of I/O error it was.
  const int code = sqlite3_open_v2(
      name.c_str(), &Db_, Flags(mode) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  if (code != SQLITE_OK) {
    // A failed open usually still leaves a handle, which holds the error and must be closed; it is
    // null when none could be allocated. Message and errno are copied before the close discards
    // them.
    const std::string message = Db_ != nullptr ? sqlite3_errmsg(Db_) : sqlite3_errstr(code);
    const int systemErrno = Db_ != nullptr ? sqlite3_system_errno(Db_) : 0;
    sqlite3_close(Db_);
    Db_ = nullptr;
    // The low byte is the primary code: SQLITE_IOERR_READ, 266, becomes 10, SQLITE_IOERR.
    throw ESqlite(code & 0xff, message, systemErrno);
  }
}

TDatabase::~TDatabase() { sqlite3_close(Db_); }

void TDatabase::Fail(int code) const {
  throw ESqlite(code & 0xff, sqlite3_errmsg(Db_), sqlite3_system_errno(Db_));
}

void TDatabase::Execute(const char* sql) {
  // The text may hold several statements, run in order until one fails; outside a transaction,
  // those before it stay done.
  if (const int code = sqlite3_exec(Db_, sql, nullptr, nullptr, nullptr); code != SQLITE_OK) {
    Fail(code);
  }
}

void TDatabase::SetBusyTimeout(int milliseconds) {
  if (const int code = sqlite3_busy_timeout(Db_, milliseconds); code != SQLITE_OK) Fail(code);
}

std::int64_t TDatabase::LastInsertId() const { return sqlite3_last_insert_rowid(Db_); }

int TDatabase::Changes() const { return sqlite3_changes(Db_); }

TStatement::TStatement(TDatabase& db, const char* sql) : Db_(db) {
  if (const int code = sqlite3_prepare_v2(db.Handle(), sql, -1, &Stmt_, nullptr);
      code != SQLITE_OK) {
    db.Fail(code);
  }
}

TStatement::~TStatement() { sqlite3_finalize(Stmt_); }

TStatement& TStatement::Bind(int index, std::int64_t value) {
  if (const int code = sqlite3_bind_int64(Stmt_, index, value); code != SQLITE_OK) Db_.Fail(code);
  return *this;
}

TStatement& TStatement::Bind(int index, double value) {
  if (const int code = sqlite3_bind_double(Stmt_, index, value); code != SQLITE_OK) {
    Db_.Fail(code);
  }
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text before returning, so the caller's string need not
// live until the statement runs.
TStatement& TStatement::Bind(int index, std::string_view text) {
  const int code =
      sqlite3_bind_text64(Stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (code != SQLITE_OK) Db_.Fail(code);
  return *this;
}

TStatement& TStatement::BindNull(int index) {
  if (const int code = sqlite3_bind_null(Stmt_, index); code != SQLITE_OK) Db_.Fail(code);
  return *this;
}

bool TStatement::Step() {
  const int code = sqlite3_step(Stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Ends the failed run, so the statement holds no lock while the error travels up. The reset
  // reports the step's error again, so Fail still finds its message.
  sqlite3_reset(Stmt_);
  Db_.Fail(code);
}

void TStatement::Run() {
  while (Step()) {
  }
  Reset();
}

void TStatement::Reset() {
  // The result is ignored because it only repeats an error that Step has already thrown.
  sqlite3_reset(Stmt_);
  sqlite3_clear_bindings(Stmt_);
}

bool TStatement::IsNull(int column) const {
  return sqlite3_column_type(Stmt_, column) == SQLITE_NULL;
}

std::int64_t TStatement::Int(int column) const { return sqlite3_column_int64(Stmt_, column); }

double TStatement::Real(int column) const { return sqlite3_column_double(Stmt_, column); }

std::string TStatement::Text(int column) const {
  // The text is asked for before its length: this call converts the value to UTF-8 if needed, and
  // sqlite3_column_bytes then counts the converted form.
  const auto* text = sqlite3_column_text(Stmt_, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text),
          static_cast<std::size_t>(sqlite3_column_bytes(Stmt_, column))};
}

std::optional<std::int64_t> TStatement::OptionalInt(int column) const {
  if (IsNull(column)) return std::nullopt;
  return Int(column);
}

std::optional<bool> TStatement::OptionalBool(int column) const {
  if (IsNull(column)) return std::nullopt;
  return Int(column) != 0;
}

std::optional<double> TStatement::OptionalReal(int column) const {
  if (IsNull(column)) return std::nullopt;
  return Real(column);
}

std::optional<std::string> TStatement::OptionalText(int column) const {
  if (IsNull(column)) return std::nullopt;
  return Text(column);
}

TTransaction::TTransaction(TDatabase& db) : Db_(db) { Db_.Execute("BEGIN IMMEDIATE"); }

TTransaction::~TTransaction() {
  if (!Open_) return;
  // Nothing can be reported from here; SQLite rolls a failed statement's
  // transaction back itself when it must.
  sqlite3_exec(Db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TTransaction::Commit() {
  // Open_ is cleared only after COMMIT succeeds: one refused with SQLITE_BUSY leaves the
  // transaction open, and the destructor must still roll it back.
  Db_.Execute("COMMIT");
  Open_ = false;
}

}  // namespace History::Sql
