/*
 * Sends SQL to a PostgreSQL server through libpq and turns the text it answers with into C++
 * values. The Param overloads make the parameters' text, Exec sends it and checks the outcome, and
 * the TResult it returns owns the answer that the column readers parse. TTransaction borrows a
 * connection and works through Exec, so it must end before the connection does.
 */
#include "app/history/store/pg/Pq.h"

#include <libpq-fe.h>

#include <array>
#include <cctype>
#include <charconv>

namespace History::Pq {

namespace {

// The whole text must be the number: "12a" stops the parse at "a" and is refused, as are an empty
// text (what a NULL reads as) and a value beyond 64 bits.
std::int64_t ToInt(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw EPq("the server sent \"" + std::string(text) + "\" for a whole number", "", false);
  }
  return value;
}

double ToReal(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw EPq("the server sent \"" + std::string(text) + "\" for a number", "", false);
  }
  return value;
}

}  // namespace

std::string OneLine(std::string_view text) {
  std::string line;
  bool space = false;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      // A gap is only noted here and written before the next visible character, so a trailing one
      // is dropped. While the line is empty none is noted: " a\n  b " gives "a b".
      space = !line.empty();
      continue;
    }
    if (space) line += ' ';
    space = false;
    line += c;
  }
  return line;
}

TParam Param(std::int64_t value) { return std::to_string(value); }

TParam Param(const std::optional<std::int64_t>& value) {
  return value ? Param(*value) : std::nullopt;
}

TParam Param(const std::optional<double>& value) {
  if (!value) return std::nullopt;
  // The shortest exact form of a double takes at most 24 characters, as in
  // "-2.2250738585072014e-308", so the buffer cannot run out.
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), *value);
  return std::string(text.data(), result.ptr);
}

TParam Param(const std::optional<bool>& value) {
  if (!value) return std::nullopt;
  return *value ? "true" : "false";
}

TParam Param(const std::optional<std::string>& value) { return value; }

TParam Param(const std::string& value) { return value; }

TResult::~TResult() { PQclear(Result_); }

int TResult::Rows() const { return PQntuples(Result_); }

bool TResult::IsNull(int row, int column) const { return PQgetisnull(Result_, row, column) != 0; }

// The view points into the result's own memory and ends with it. NULL gives an empty view, just as
// an empty string does; IsNull tells them apart.
std::string_view TResult::Text(int row, int column) const {
  return {PQgetvalue(Result_, row, column),
          static_cast<std::size_t>(PQgetlength(Result_, row, column))};
}

std::int64_t TResult::Int(int row, int column) const { return ToInt(Text(row, column)); }

double TResult::Real(int row, int column) const { return ToReal(Text(row, column)); }

bool TResult::Bool(int row, int column) const { return Text(row, column) == "t"; }

std::optional<std::string> TResult::OptionalText(int row, int column) const {
  if (IsNull(row, column)) return std::nullopt;
  return std::string(Text(row, column));
}

std::optional<std::int64_t> TResult::OptionalInt(int row, int column) const {
  if (IsNull(row, column)) return std::nullopt;
  return Int(row, column);
}

std::optional<double> TResult::OptionalReal(int row, int column) const {
  if (IsNull(row, column)) return std::nullopt;
  return Real(row, column);
}

std::optional<bool> TResult::OptionalBool(int row, int column) const {
  if (IsNull(row, column)) return std::nullopt;
  return Bool(row, column);
}

TConnection::TConnection(const std::string& connection) {
  // expand_dbname: the dbname entry is read as the whole conninfo string or
  // URI, every keyword of it passed to libpq untouched (sslmode,
  // sslrootcert, service, ...). An empty one leaves everything to the PG*
  // environment, ~/.pgpass and pg_service.conf.
  const std::array<const char*, 3> keywords{"dbname", "fallback_application_name", nullptr};
  const std::array<const char*, 3> values{connection.c_str(), "kolmira-bench", nullptr};
  Conn_ = PQconnectdbParams(keywords.data(), values.data(), 1);
  if (Conn_ == nullptr) throw EPq("libpq could not allocate a connection", "", true);
  if (PQstatus(Conn_) != CONNECTION_OK) {
    // The message is copied first because PQfinish frees it. The connection is closed here because
    // the destructor does not run when the constructor throws.
    const std::string message = OneLine(PQerrorMessage(Conn_));
    PQfinish(Conn_);
    Conn_ = nullptr;
    throw EPq(message, "", true);
  }
  // libpq prints the server's notices ("relation ... already exists,
  // skipping") on standard error unless told otherwise; the store reports
  // what matters itself.
  PQsetNoticeProcessor(
      Conn_, [](void* /*unused*/, const char* /*message*/) {}, nullptr);
}

TConnection::~TConnection() { PQfinish(Conn_); }

// Takes over `result`, which may be null, and copies its fields before PQclear frees them. Without
// a primary message the connection's own is used.
void TConnection::Fail(pg_result* result) const {
  std::string state;
  std::string message;
  if (result != nullptr) {
    if (const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE); code != nullptr) {
      state = code;
    }
    if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        primary != nullptr) {
      message = primary;
    }
    PQclear(result);
  }
  if (message.empty()) message = PQerrorMessage(Conn_);
  throw EPq(OneLine(message), state, PQstatus(Conn_) != CONNECTION_OK);
}

TResult TConnection::Exec(const char* sql, const std::vector<TParam>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  // The pointers lead into `params`, so its strings must outlive the call; a null pointer is sent
  // as SQL NULL.
  for (const TParam& param : params) values.push_back(param ? param->c_str() : nullptr);
  // No types are given, so the server infers them from the statement. The last 0 asks for the
  // answer as text, the form that ToInt, ToReal and Bool parse.
  pg_result* result = PQexecParams(Conn_, sql, static_cast<int>(values.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail(result);
  return TResult(result);
}

TTransaction::TTransaction(TConnection& connection) : Connection_(connection) {
  Connection_.Exec("BEGIN");
}

TTransaction::~TTransaction() {
  if (!Open_) return;
  // Nothing can be reported from here; a lost connection has lost the
  // transaction with it.
  try {
    Connection_.Exec("ROLLBACK");
  } catch (const EPq&) {
  }
}

void TTransaction::Commit() {
  // Cleared first, so the destructor sends no ROLLBACK after a COMMIT that throws: a server that
  // answers it with an error has already ended the transaction.
  Open_ = false;
  Connection_.Exec("COMMIT");
}

}  // namespace History::Pq
