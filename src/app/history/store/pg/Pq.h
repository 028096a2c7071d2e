// A small RAII wrapper over libpq, PostgreSQL's C library: a connection, a
// query's result and a transaction. SQL text is always a constant of ours
// (or made of our constants alone); every value from outside goes in as a
// bound parameter of PQexecParams, in text form.
//
// Every failure throws EPq with the server's or libpq's words on one line
// and, when the server gave one, the SQLSTATE, so the store can say in one
// line what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace History::Pq {

class EPq : public std::runtime_error {
 public:
  EPq(const std::string& what, std::string sqlState, bool connectionLost)
      : std::runtime_error(what), SqlState_(std::move(sqlState)), ConnectionLost_(connectionLost) {}
  // Five characters ("42501": insufficient privilege), or empty when the
  // failure was not the server's answer (no connection, a lost one).
  [[nodiscard]] const std::string& SqlState() const { return SqlState_; }
  [[nodiscard]] bool ConnectionLost() const { return ConnectionLost_; }

 private:
  std::string SqlState_;
  bool ConnectionLost_;
};

// A parameter's text, or none for NULL.
using TParam = std::optional<std::string>;
TParam Param(std::int64_t value);
TParam Param(const std::optional<std::int64_t>& value);
TParam Param(const std::optional<double>& value);  // exact: the shortest text that reads back
TParam Param(const std::optional<bool>& value);
TParam Param(const std::optional<std::string>& value);
TParam Param(const std::string& value);

class TRow;

class TResult {
 public:
  explicit TResult(pg_result* result) : Result_(result) {}
  ~TResult();
  TResult(TResult&& other) noexcept : Result_(other.Result_) { other.Result_ = nullptr; }
  TResult& operator=(TResult&&) = delete;
  TResult(const TResult&) = delete;
  TResult& operator=(const TResult&) = delete;

  [[nodiscard]] int Rows() const;
  [[nodiscard]] bool IsNull(int row, int column) const;
  [[nodiscard]] std::string_view Text(int row, int column) const;
  [[nodiscard]] std::int64_t Int(int row, int column) const;
  [[nodiscard]] double Real(int row, int column) const;
  [[nodiscard]] bool Bool(int row, int column) const;
  [[nodiscard]] std::optional<std::string> OptionalText(int row, int column) const;
  [[nodiscard]] std::optional<std::int64_t> OptionalInt(int row, int column) const;
  [[nodiscard]] std::optional<double> OptionalReal(int row, int column) const;
  [[nodiscard]] std::optional<bool> OptionalBool(int row, int column) const;
  [[nodiscard]] TRow Row(int row) const;

 private:
  pg_result* Result_;
};

// One row of a result, read as a Sql::TStatement reads its row (the
// stores' History::ColumnReader); it must not outlive the result.
class TRow {
 public:
  TRow(const TResult& result, int row) : Result_(result), Row_(row) {}
  [[nodiscard]] bool IsNull(int column) const { return Result_.IsNull(Row_, column); }
  [[nodiscard]] std::int64_t Int(int column) const { return Result_.Int(Row_, column); }
  [[nodiscard]] std::string_view Text(int column) const { return Result_.Text(Row_, column); }
  [[nodiscard]] std::optional<std::int64_t> OptionalInt(int column) const {
    return Result_.OptionalInt(Row_, column);
  }
  [[nodiscard]] std::optional<double> OptionalReal(int column) const {
    return Result_.OptionalReal(Row_, column);
  }
  [[nodiscard]] std::optional<bool> OptionalBool(int column) const {
    return Result_.OptionalBool(Row_, column);
  }
  [[nodiscard]] std::optional<std::string> OptionalText(int column) const {
    return Result_.OptionalText(Row_, column);
  }

 private:
  const TResult& Result_;
  int Row_;
};

inline TRow TResult::Row(int row) const { return {*this, row}; }

class TConnection {
 public:
  // `connection`: a conninfo string or a URI, or "" for the PG*
  // environment's defaults. Throws EPq when no connection is made.
  explicit TConnection(const std::string& connection);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // One statement, its parameters bound ($1, $2, ...). Throws EPq unless
  // the server answers with rows or with done.
  TResult Exec(const char* sql, const std::vector<TParam>& params = {});
  TResult Exec(const std::string& sql, const std::vector<TParam>& params = {}) {
    return Exec(sql.c_str(), params);
  }

 private:
  [[noreturn]] void Fail(pg_result* result) const;

  pg_conn* Conn_ = nullptr;
};

// BEGIN on construction, ROLLBACK unless Commit ran.
class TTransaction {
 public:
  explicit TTransaction(TConnection& connection);
  ~TTransaction();
  TTransaction(const TTransaction&) = delete;
  TTransaction& operator=(const TTransaction&) = delete;
  void Commit();

 private:
  TConnection& Connection_;
  bool Open_ = true;
};

// `text` on one line: each run of white space (libpq's messages end lines
// and indent their hints) one space, none at either end.
std::string OneLine(std::string_view text);

}  // namespace History::Pq
