// The columns of the three tables, `series`, `runs` and `decisions`, written once for both
// stores: each one's name, its kind (which says its SQLite and PostgreSQL
// types), and whether a reading of the row selects it and an append writes
// it. The SQL of both stores (StoreSql.h) and the readers and writers of
// their rows (StoreRows.h) are made from these tables, so a column is
// named in one place, and its place in a query follows from the table.
//
// The tables are in the order of the schema's CREATE TABLE (Schema.cpp,
// PgSchema.cpp), which a test holds them to; changing a column is a
// migration of both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "app/result/RunRecord.h"
#include "bench/RunPhases.h"

namespace History {

enum class TColumnKind : std::uint8_t {
  Integer,
  Real,
  Text,
  Boolean,  // SQLite keeps 0 and 1 in an INTEGER; PostgreSQL a boolean
};

struct TColumn {
  const char* Name;
  TColumnKind Kind;
  bool Read;     // in the columns a reading of a row selects
  bool Written;  // in the columns an append writes (all but the database's own id)
};

enum class TSeriesColumn : int {
  Id,
  Uuid,
  Digest,
  StoredUtc,
  TimeUtc,
  Label,
  CommandLine,
  MachineKey,
  Runs,
  MedianScore,
  PreciseScore,
  IntervalLow,
  IntervalHigh,
  Valid,
  InvalidReasons,
  Document,
  SetupKey,  // version 2 added it, so it stands last
  Count
};

// A listing reads a series' own columns and its summary: not its digest,
// which only finds it again, nor its document, read alone when asked for.
inline constexpr std::array<TColumn, static_cast<std::size_t>(TSeriesColumn::Count)> kSeriesColumns{
    {
        {"id", TColumnKind::Integer, true, false},
        {"uuid", TColumnKind::Text, true, true},
        {"digest", TColumnKind::Text, false, true},
        {"stored_utc", TColumnKind::Text, true, true},
        {"time_utc", TColumnKind::Text, true, true},
        {"label", TColumnKind::Text, true, true},
        {"command_line", TColumnKind::Text, true, true},
        {"machine_key", TColumnKind::Text, true, true},
        {"runs", TColumnKind::Integer, true, true},
        {"median_score", TColumnKind::Integer, true, true},
        {"precise_score", TColumnKind::Real, true, true},
        {"interval_low", TColumnKind::Real, true, true},
        {"interval_high", TColumnKind::Real, true, true},
        {"valid", TColumnKind::Boolean, true, true},
        {"invalid_reasons", TColumnKind::Text, true, true},
        {"document", TColumnKind::Text, false, true},
        {"setup_key", TColumnKind::Text, true, true},
    }};

// A run's columns: its series and place, the figures of TRunRow, a column
// per timed phase of the run (Unit1::kRunPhases) from FirstPhase on, then
// its validity and the rest of its object.
enum class TRunColumn : int {
  SeriesId,
  Position,
  Run,
  Score,
  PreciseScore,
  ElapsedTicksMs,
  ElapsedUs,
  FirstPhase,
  Valid = FirstPhase + static_cast<int>(Model::kPhaseCount),
  InvalidReasons,
  Rest,
  Count
};

// A run row is read by its series, in order: the key columns are not read.
inline constexpr std::array<TColumn, static_cast<std::size_t>(TRunColumn::Count)> kRunColumns{{
    {"series_id", TColumnKind::Integer, false, true},
    {"position", TColumnKind::Integer, false, true},
    {"run", TColumnKind::Integer, true, true},
    {"score", TColumnKind::Integer, true, true},
    {"precise_score", TColumnKind::Real, true, true},
    {"elapsed_ticks_ms", TColumnKind::Integer, true, true},
    {"elapsed_us", TColumnKind::Integer, true, true},
    {"preparation_us", TColumnKind::Integer, true, true},
    {"ellipses_us", TColumnKind::Integer, true, true},
    {"rectangles_us", TColumnKind::Integer, true, true},
    {"lines_us", TColumnKind::Integer, true, true},
    {"tour_us", TColumnKind::Integer, true, true},
    {"valid", TColumnKind::Boolean, true, true},
    {"invalid_reasons", TColumnKind::Text, true, true},
    {"rest", TColumnKind::Text, true, true},
}};

// A decision (Store.h's TDecision): the series is named by its id and its
// UUID, since a delete's record outlives the series.
enum class TDecisionColumn : int { Id, Kind, SeriesId, SeriesUuid, Reason, DecidedUtc, Count };

inline constexpr std::array<TColumn, static_cast<std::size_t>(TDecisionColumn::Count)>
    kDecisionColumns{{
        {"id", TColumnKind::Integer, true, false},
        {"kind", TColumnKind::Text, true, true},
        {"series_id", TColumnKind::Integer, true, true},
        {"series_uuid", TColumnKind::Text, true, true},
        {"reason", TColumnKind::Text, true, true},
        {"decided_utc", TColumnKind::Text, true, true},
    }};

namespace ColumnRules {

template <std::size_t N>
constexpr bool EveryColumnNamed(const std::array<TColumn, N>& table) {
  for (const TColumn& column : table) {
    if (column.Name == nullptr) return false;
  }
  return true;
}

// "ellipses_us" for the phase "ellipses": the phase's name as the result
// names it, then "_us".
constexpr bool NamedForPhase(std::string_view column, std::string_view phase) {
  return column.size() == phase.size() + 3 && column.starts_with(phase) && column.ends_with("_us");
}

constexpr bool PhaseColumnsFollowThePhases() {
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
    const TColumn& column = kRunColumns[static_cast<std::size_t>(TRunColumn::FirstPhase) + p];
    if (column.Name == nullptr || !NamedForPhase(column.Name, Unit1::kRunPhases[p].Name) ||
        column.Kind != TColumnKind::Integer) {
      return false;
    }
  }
  return true;
}

// Where `column` stands among the columns of `table` that a reading
// selects (Read) or an append writes; not a constant for one it leaves out.
template <typename TEnum, std::size_t N>
consteval int Place(const std::array<TColumn, N>& table, TEnum column, bool TColumn::*use) {
  const auto at = static_cast<std::size_t>(column);
  if (!(table[at].*use)) throw std::logic_error("the query does not hold this column");
  int place = 0;
  for (std::size_t i = 0; i < at; ++i) place += table[i].*use ? 1 : 0;
  return place;
}

}  // namespace ColumnRules

// A timed phase added to the run, or one renamed, must change the runs'
// columns (and so the schema, by a migration): it does not compile until
// it has.
static_assert(ColumnRules::EveryColumnNamed(kSeriesColumns), "a series column without a name");
static_assert(ColumnRules::EveryColumnNamed(kRunColumns),
              "a run column without a name: the run's phases changed, and its columns did not");
static_assert(ColumnRules::EveryColumnNamed(kDecisionColumns), "a decision column without a name");
static_assert(ColumnRules::PhaseColumnsFollowThePhases(),
              "the runs' phase columns are not the run's timed phases, in order");

// How many columns an append writes: its values a row.
template <std::size_t N>
constexpr std::size_t WrittenCount(const std::array<TColumn, N>& table) {
  std::size_t count = 0;
  for (const TColumn& column : table) count += column.Written ? 1 : 0;
  return count;
}

// The column's index in a row that a reading selects, or in an append's
// values; a column left out of either does not compile.
consteval int ReadAt(TSeriesColumn column) {
  return ColumnRules::Place(kSeriesColumns, column, &TColumn::Read);
}
consteval int ReadAt(TRunColumn column) {
  return ColumnRules::Place(kRunColumns, column, &TColumn::Read);
}
consteval int ReadAt(TDecisionColumn column) {
  return ColumnRules::Place(kDecisionColumns, column, &TColumn::Read);
}
consteval int WriteAt(TSeriesColumn column) {
  return ColumnRules::Place(kSeriesColumns, column, &TColumn::Written);
}
consteval int WriteAt(TRunColumn column) {
  return ColumnRules::Place(kRunColumns, column, &TColumn::Written);
}
consteval int WriteAt(TDecisionColumn column) {
  return ColumnRules::Place(kDecisionColumns, column, &TColumn::Written);
}

}  // namespace History
