/*
 * Builds the SQL text both stores run and, for queries shaped by a selector or a filter, the
 * parameter values that go with it. Statements that take a single id are built once, in both
 * dialects, and handed out by reference; the others are put together anew at each call. Where the
 * conditions vary, TBuilder keeps text and values in step: Param stores a value and returns its
 * placeholder, and Done hands over both as a TQuery. The column lists come from the tables in
 * StoreColumns.h, so names, placeholders and the row readers' places follow one order.
 */
#include "app/history/store/StoreSql.h"

#include <span>

#include "app/history/store/StoreColumns.h"

namespace History {

namespace {

// Integer leaves the switch and takes the bigint at the end. A kind added without a case here
// would be cast to bigint too.
const char* PgType(TColumnKind kind) {
  switch (kind) {
    case TColumnKind::Integer:
      break;
    case TColumnKind::Real:
      return "double precision";
    case TColumnKind::Text:
      return "text";
    case TColumnKind::Boolean:
      return "boolean";
  }
  return "bigint";
}

// Numbers start at 1 and are written out, so one value can stand at several places in a statement.
// Number 2 of kind Real is "?2" for SQLite, which ignores the kind, and "$2::double precision" for
// PostgreSQL.
std::string Placeholder(TDialect dialect, std::size_t number, TColumnKind kind) {
  if (dialect == TDialect::Sqlite) return "?" + std::to_string(number);
  return "$" + std::to_string(number) + "::" + PgType(kind);
}

// The names of `columns` that `use` holds, each after a comma but the first.
std::string NameList(std::span<const TColumn> columns, bool TColumn::*use) {
  std::string list;
  for (const TColumn& column : columns) {
    if (!(column.*use)) continue;
    // The comma depends on the list so far and not on the column's index, since the first columns
    // may be skipped: of a (skipped), b and c comes "b, c".
    if (!list.empty()) list += ", ";
    list += column.Name;
  }
  return list;
}

const std::string& RunColumnList() {
  static const std::string list = NameList(kRunColumns, &TColumn::Read);
  return list;
}

// Takes the kPhaseCount entries from FirstPhase on, so the phase columns must stand together in
// kRunColumns, at the enumerator's own index. ReadRunPhases reads phase p at column p: nothing may
// come before them in this list, and a phase not marked Read would shift those after it.
const std::string& PhaseColumnList() {
  static const std::string list =
      NameList(std::span(kRunColumns)
                   .subspan(static_cast<std::size_t>(TRunColumn::FirstPhase), Model::kPhaseCount),
               &TColumn::Read);
  return list;
}

// "INSERT INTO table (columns) VALUES (...), (...)": `rows` rows of the
// written columns' placeholders, numbered on from one row to the next.
template <std::size_t N>
std::string InsertSql(TDialect dialect, const char* table, const std::array<TColumn, N>& columns,
                      std::size_t rows) {
  // With three written columns, two rows give "(?1, ?2, ?3), (?4, ?5, ?6)", so the values are one
  // flat list, row after row. `rows` must be at least 1, as nothing would follow VALUES otherwise.
  std::string sql = std::string("INSERT INTO ") + table + " (" +
                    NameList(columns, &TColumn::Written) + ") VALUES ";
  std::size_t number = 1;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r == 0 ? "(" : ", (";
    bool first = true;
    for (const TColumn& column : columns) {
      // The same columns are skipped as in the name list above, which keeps the nth placeholder of
      // a row under the nth name.
      if (!column.Written) continue;
      sql += (first ? "" : ", ") + Placeholder(dialect, number++, column.Kind);
      first = false;
    }
    sql += ")";
  }
  return sql;
}

// Makes a query's text and its values together, each value's placeholder
// numbered as it is added.
class TBuilder {
 public:
  explicit TBuilder(TDialect dialect) : Dialect_(dialect) {}

  // The value is added first, so the size of the list is already its number, counted from 1.
  std::string Param(std::int64_t value) {
    Query_.Values.emplace_back(std::in_place_type<std::int64_t>, value);
    return Placeholder(Dialect_, Query_.Values.size(), TColumnKind::Integer);
  }
  std::string Param(const std::string& value) {
    Query_.Values.emplace_back(std::in_place_type<std::string>, value);
    return Placeholder(Dialect_, Query_.Values.size(), TColumnKind::Text);
  }

  // The conditions the filter sets (its Limit is not one), each after an
  // AND, following `conditions`.
  std::string Where(std::string conditions, const TFilter& filter) {
    // A value reaches the statement as a parameter and not as text. With a machine key and a Since
    // set and nothing before them, SQLite's result is " WHERE machine_key = ?1 AND time_utc >=
    // ?2".
    const auto add = [&](const char* condition, const std::optional<std::string>& value) {
      if (!value) return;
      conditions += (conditions.empty() ? "" : " AND ") + std::string(condition) + Param(*value);
    };
    add("machine_key = ", filter.MachineKey);
    add("setup_key = ", filter.SetupKey);
    add("label = ", filter.Label);
    // Both bounds are inclusive and are compared as text, so they must be written in the same form
    // as time_utc for the order to be that of time.
    add("time_utc >= ", filter.Since);
    add("time_utc <= ", filter.Until);
    return conditions.empty() ? "" : " WHERE " + conditions;
  }

  // Param calls inside the argument's expression have run by the time the body starts, so their
  // values are in Query_ before it is moved out. The builder is spent afterwards.
  TQuery Done(std::string sql) {
    Query_.Sql = std::move(sql);
    return std::move(Query_);
  }

 private:
  TDialect Dialect_;
  TQuery Query_;
};

// A statement of one parameter, an id, in both dialects: `head`, the
// parameter, `tail`.
class TByIdSql {
 public:
  // Both texts are made at once, so a static object can serve either dialect and In can return a
  // reference that stays good.
  TByIdSql(const std::string& head, const char* tail)
      : Sqlite_(head + Placeholder(TDialect::Sqlite, 1, TColumnKind::Integer) + tail),
        Postgres_(head + Placeholder(TDialect::Postgres, 1, TColumnKind::Integer) + tail) {}
  [[nodiscard]] const std::string& In(TDialect dialect) const {
    return dialect == TDialect::Sqlite ? Sqlite_ : Postgres_;
  }

 private:
  std::string Sqlite_;
  std::string Postgres_;
};

std::string SeriesSelect() { return "SELECT " + SeriesColumnList() + " FROM series"; }

// The id settles ties between equal times. Without it, an OFFSET or a row number could pick a
// different series from one call to the next.
constexpr const char* kNewestFirst = " ORDER BY time_utc DESC, id DESC";

// "valid, or never judged": SQLite's validity is 0 or 1, PostgreSQL's a
// boolean, and IS NOT FALSE reads both, a null (never judged) as true.
constexpr const char* kValidOrNeverJudged = "valid IS NOT FALSE";

}  // namespace

const std::string& SeriesColumnList() {
  static const std::string list = NameList(kSeriesColumns, &TColumn::Read);
  return list;
}

const std::string& DocumentSql(TDialect dialect) {
  static const TByIdSql sql("SELECT document FROM series WHERE id = ", "");
  return sql.In(dialect);
}

const std::string& RunsOfSeriesSql(TDialect dialect) {
  static const TByIdSql sql("SELECT " + RunColumnList() + " FROM runs WHERE series_id = ",
                            " ORDER BY position");
  return sql.In(dialect);
}

const std::string& PhasesOfSeriesSql(TDialect dialect) {
  static const TByIdSql sql("SELECT " + PhaseColumnList() + " FROM runs WHERE series_id = ",
                            " ORDER BY position");
  return sql.In(dialect);
}

std::string AllSeriesSql() { return SeriesSelect() + " ORDER BY id"; }

const std::string& UuidOfSeriesSql(TDialect dialect) {
  static const TByIdSql sql("SELECT uuid FROM series WHERE id = ", "");
  return sql.In(dialect);
}

const std::string& DeleteSeriesSql(TDialect dialect) {
  static const TByIdSql sql("DELETE FROM series WHERE id = ", "");
  return sql.In(dialect);
}

const std::string& DeleteRunsSql(TDialect dialect) {
  static const TByIdSql sql("DELETE FROM runs WHERE series_id = ", "");
  return sql.In(dialect);
}

std::string DecisionInsertSql(TDialect dialect) {
  return InsertSql(dialect, "decisions", kDecisionColumns, 1);
}

std::string DecisionsSql() {
  return "SELECT " + NameList(kDecisionColumns, &TColumn::Read) + " FROM decisions ORDER BY id";
}

// A caller walks the table by passing the last id it got as the first parameter, so rows updated
// on the way are neither skipped nor met twice.
std::string DocumentsAfterSql(TDialect dialect) {
  return "SELECT id, document FROM series WHERE id > " +
         Placeholder(dialect, 1, TColumnKind::Integer) + " ORDER BY id LIMIT " +
         Placeholder(dialect, 2, TColumnKind::Integer);
}

std::string RekeySql(TDialect dialect) {
  return "UPDATE series SET machine_key = " + Placeholder(dialect, 1, TColumnKind::Text) +
         ", setup_key = " + Placeholder(dialect, 2, TColumnKind::Text) +
         " WHERE id = " + Placeholder(dialect, 3, TColumnKind::Integer);
}

std::string SeriesInsertSql(TDialect dialect) {
  return InsertSql(dialect, "series", kSeriesColumns, 1);
}

std::string RunInsertSql(TDialect dialect, std::size_t rows) {
  return InsertSql(dialect, "runs", kRunColumns, rows);
}

// Either match is enough: a record with a new UUID but a digest already stored finds the older
// series, and the lowest id wins when two rows match.
TQuery ExistingQuery(TDialect dialect, const TSeriesRecord& record) {
  TBuilder query(dialect);
  const std::string uuid = query.Param(record.Uuid);
  const std::string digest = query.Param(record.Digest);
  return query.Done("SELECT id, uuid FROM series WHERE uuid = " + uuid + " OR digest = " + digest +
                    " ORDER BY id LIMIT 1");
}

TQuery FindQuery(TDialect dialect, const TSelector& selector) {
  TBuilder query(dialect);
  switch (selector.Kind) {
    case TSelector::TKind::Id:
      return query.Done(SeriesSelect() + " WHERE id = " + query.Param(selector.Number));
    // The number is an offset from the newest: 0 is the newest series, 1 the one before it.
    case TSelector::TKind::Latest:
      return query.Done(SeriesSelect() + kNewestFirst + " LIMIT 1 OFFSET " +
                        query.Param(selector.Number));
    case TSelector::TKind::UuidStart:
      break;
  }
  // Every character of a UUID sorts before 'g': the range is the UUIDs
  // that start so, read from the unique index.
  const std::string start = query.Param(selector.UuidStart);
  // The one parameter is used twice, and || binds tighter than <. For the start "3f" the range
  // runs from "3f" up to, but not including, "3fg".
  return query.Done(SeriesSelect() + " WHERE uuid >= " + start + " AND uuid < " + start +
                    " || 'g' ORDER BY uuid LIMIT 2");
}

TQuery ListQuery(TDialect dialect, const TFilter& filter) {
  TBuilder query(dialect);
  std::string sql = SeriesSelect() + query.Where("", filter) + kNewestFirst;
  // Without a limit the clause is left out and all matching series are returned.
  if (filter.Limit) sql += " LIMIT " + query.Param(*filter.Limit);
  return query.Done(std::move(sql));
}

TQuery MachinesQuery(TDialect dialect, const TFilter& filter) {
  TBuilder query(dialect);
  // ReadMachineCount reads these three columns by number, so their order is fixed here by hand.
  // Series with a machine key but a null setup key form a group of their own.
  return query.Done("SELECT machine_key, setup_key, count(*) FROM series" +
                    query.Where("machine_key IS NOT NULL", filter) +
                    " GROUP BY machine_key, setup_key ORDER BY machine_key, setup_key");
}

TQuery NewestScoredQuery(TDialect dialect, const TFilter& filter, std::int64_t perKey) {
  TBuilder query(dialect);
  // These conditions apply inside the subquery, before the rows are numbered. If they came after,
  // an unscored series would use up one of its key's places: with perKey 2 and the newest of four
  // series unscored, the second and third newest are wanted.
  const std::string scored =
      query.Where(std::string("machine_key IS NOT NULL AND precise_score IS NOT NULL AND ") +
                      kValidOrNeverJudged,
                  filter);
  // A window's result cannot be tested in the WHERE of its own SELECT, hence the outer one. The
  // window's order only numbers the rows, so the answer's order is stated again at the end.
  return query.Done("SELECT " + SeriesColumnList() + " FROM (SELECT " + SeriesColumnList() +
                    ", row_number() OVER (PARTITION BY machine_key, setup_key" + kNewestFirst +
                    ") AS newer FROM series" + scored +
                    ") AS numbered WHERE newer <= " + query.Param(perKey) +
                    " ORDER BY machine_key, setup_key, time_utc DESC, id DESC");
}

}  // namespace History
