// The SQL of both stores, made in one place from the tables' columns
// (StoreColumns.h): the column lists, the appends, a series by each kind of
// selector, a filter's conditions and the fleet's queries. The dialects
// differ only in how a parameter is written: SQLite's "?3", PostgreSQL's
// "$3::text" (PQexecParams sends every value as text, so each says its
// type).
//
// A filter writes only the conditions it sets: SQLite plans a statement
// before its values are bound, so a condition such as "(?1 IS NULL OR
// machine_key = ?1)" would hide the series' indexes from it (with 100,000
// series, listing one machine key read every row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/history/store/SeriesRecord.h"
#include "app/history/store/Store.h"

namespace History {

enum class TDialect : std::uint8_t { Sqlite, Postgres };

// A parameter's value: a whole number or a text.
using TSqlValue = std::variant<std::int64_t, std::string>;

// A statement and its parameters' values, numbered from 1 in this order.
struct TQuery {
  std::string Sql;
  std::vector<TSqlValue> Values;
};

// The series columns a listing reads, in ReadSeries' order.
const std::string& SeriesColumnList();

// Constant statements of one parameter, the series' id: its document, its
// runs' columns in order (ReadRunRow), its runs' phase times in order
// (ReadRunPhases). Each the same object on every call.
const std::string& DocumentSql(TDialect dialect);
const std::string& RunsOfSeriesSql(TDialect dialect);
const std::string& PhasesOfSeriesSql(TDialect dialect);

// TStore::Decide's statements of one parameter, the series' id: its UUID
// (no row when there is no such series), and a delete of its runs and of
// the series. Each the same object on every call.
const std::string& UuidOfSeriesSql(TDialect dialect);
const std::string& DeleteRunsSql(TDialect dialect);
const std::string& DeleteSeriesSql(TDialect dialect);
// A decision's row, its parameters in WriteAt's order; and every decision's
// columns (ReadDecision) in the order decided, of no parameter.
std::string DecisionInsertSql(TDialect dialect);
std::string DecisionsSql();

// The migration to schema version 2 (RekeyAll): the id and document of at
// most ?2 series after id ?1, by id; and the keys ?1 (machine) and ?2
// (setup) of series ?3.
std::string DocumentsAfterSql(TDialect dialect);
std::string RekeySql(TDialect dialect);

// Every series, oldest first (by id); no parameter.
std::string AllSeriesSql();

// The appends: one series' row, and `rows` runs' rows, their parameters in
// WriteAt's order (a run after another).
std::string SeriesInsertSql(TDialect dialect);
std::string RunInsertSql(TDialect dialect, std::size_t rows);

// The id and UUID of the series stored already with the record's UUID or
// its result exactly, the first stored if both.
TQuery ExistingQuery(TDialect dialect, const TSeriesRecord& record);
// A series by one reading of a selector: at most two rows, so that a UUID's
// start that matches more than one series shows.
TQuery FindQuery(TDialect dialect, const TSelector& selector);
// TStore::List: newest first (by the time the runs started, then by id).
TQuery ListQuery(TDialect dialect, const TFilter& filter);
// TStore::Machines: the key and its count, by key.
TQuery MachinesQuery(TDialect dialect, const TFilter& filter);
// TStore::NewestScored: of each key, by a window over the key, the newest
// `perKey` series that have a precise score and are valid or never judged;
// by key, then newest first.
TQuery NewestScoredQuery(TDialect dialect, const TFilter& filter, std::int64_t perKey);

}  // namespace History
