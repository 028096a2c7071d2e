// A row of either store as the store's types: a series read from the
// columns a listing selects, a run from a run row's, a run's phase times,
// a decision; and a new series, run or decision as the values an append
// writes. Written once, on
// the per-column interface that both database wrappers offer (a
// Sql::TStatement at its row, a Pq::TRow), the columns' places taken from
// StoreColumns.h.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/history/store/RunRows.h"
#include "app/history/store/SeriesRecord.h"
#include "app/history/store/Store.h"
#include "app/history/store/StoreColumns.h"

namespace History {

// One row of a query's answer, read a column at a time (columns numbered
// from 0, in the query's order).
template <typename T>
concept ColumnReader = requires(const T& row, int column) {
  { row.IsNull(column) } -> std::same_as<bool>;
  { row.Int(column) } -> std::same_as<std::int64_t>;
  { row.Text(column) } -> std::convertible_to<std::string_view>;
  { row.OptionalInt(column) } -> std::same_as<std::optional<std::int64_t>>;
  { row.OptionalReal(column) } -> std::same_as<std::optional<double>>;
  { row.OptionalBool(column) } -> std::same_as<std::optional<bool>>;
  { row.OptionalText(column) } -> std::same_as<std::optional<std::string>>;
};

// The values of an append, each put at its column's place among those the
// append writes (WriteAt), of any of the columns' kinds.
template <typename T>
concept ColumnWriter = requires(T& values, int place) {
  values.Put(place, std::string());
  values.Put(place, std::optional<std::string>());
  values.Put(place, std::int64_t{});
  values.Put(place, std::optional<std::int64_t>());
  values.Put(place, std::optional<double>());
  values.Put(place, std::optional<bool>());
};

// A row of the series columns a listing reads (SeriesColumnList).
template <ColumnReader TRow>
TStoredSeries ReadSeries(const TRow& row) {
  using C = TSeriesColumn;
  TStoredSeries series;
  series.Id = row.Int(ReadAt(C::Id));
  series.Uuid = std::string(row.Text(ReadAt(C::Uuid)));
  series.StoredUtc = std::string(row.Text(ReadAt(C::StoredUtc)));
  series.TimeUtc = std::string(row.Text(ReadAt(C::TimeUtc)));
  series.Label = row.OptionalText(ReadAt(C::Label));
  if (const auto command = row.OptionalText(ReadAt(C::CommandLine))) {
    series.CommandLine = nlohmann::json::parse(*command).template get<std::vector<std::string>>();
  }
  TSeriesSummary& summary = series.Summary;
  summary.MachineKey = row.OptionalText(ReadAt(C::MachineKey));
  summary.SetupKey = row.OptionalText(ReadAt(C::SetupKey));
  summary.Runs = row.Int(ReadAt(C::Runs));
  summary.MedianScore = row.OptionalInt(ReadAt(C::MedianScore));
  summary.PreciseScore = row.OptionalReal(ReadAt(C::PreciseScore));
  summary.IntervalLow = row.OptionalReal(ReadAt(C::IntervalLow));
  summary.IntervalHigh = row.OptionalReal(ReadAt(C::IntervalHigh));
  summary.Valid = row.OptionalBool(ReadAt(C::Valid));
  summary.InvalidReasons = nlohmann::json::parse(std::string(row.Text(ReadAt(C::InvalidReasons))));
  summary.TimeUtc = series.TimeUtc;
  return series;
}

// A row of MachinesQuery's answer.
template <ColumnReader TRow>
TMachineCount ReadMachineCount(const TRow& row) {
  return {std::string(row.Text(0)), row.OptionalText(1), row.Int(2)};
}

// A row of the decision columns (DecisionsSql). A kind this program does
// not know is a store it cannot read: a newer one would have raised the
// schema's version.
template <ColumnReader TRow>
TDecision ReadDecision(const TRow& row) {
  using C = TDecisionColumn;
  TDecision decision;
  decision.Id = row.Int(ReadAt(C::Id));
  const std::string kind(row.Text(ReadAt(C::Kind)));
  const auto known = DecisionKindOf(kind);
  if (!known) throw EStoreError("holds a decision of a kind this kolmira-bench does not know");
  decision.Kind = *known;
  decision.SeriesId = row.Int(ReadAt(C::SeriesId));
  decision.SeriesUuid = std::string(row.Text(ReadAt(C::SeriesUuid)));
  decision.Reason = std::string(row.Text(ReadAt(C::Reason)));
  decision.DecidedUtc = std::string(row.Text(ReadAt(C::DecidedUtc)));
  return decision;
}

// A row of the read run columns (RunsOfSeriesSql).
template <ColumnReader TRow>
TRunRow ReadRunRow(const TRow& row) {
  using C = TRunColumn;
  TRunRow run;
  run.Run = row.OptionalInt(ReadAt(C::Run));
  run.Score = row.OptionalInt(ReadAt(C::Score));
  run.PreciseScore = row.OptionalReal(ReadAt(C::PreciseScore));
  run.ElapsedTicksMs = row.OptionalInt(ReadAt(C::ElapsedTicksMs));
  run.ElapsedUs = row.OptionalInt(ReadAt(C::ElapsedUs));
  // An append writes all the phases or none.
  constexpr int kFirst = ReadAt(C::FirstPhase);
  if (!row.IsNull(kFirst)) {
    run.PhasesUs.emplace();
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
      (*run.PhasesUs)[p] = row.Int(kFirst + static_cast<int>(p));
    }
  }
  run.Valid = row.OptionalBool(ReadAt(C::Valid));
  run.InvalidReasons = row.OptionalText(ReadAt(C::InvalidReasons));
  run.Rest = row.OptionalText(ReadAt(C::Rest));
  return run;
}

// A row of the phase columns alone (PhasesOfSeriesSql).
template <ColumnReader TRow>
TRunPhases ReadRunPhases(const TRow& row) {
  TRunPhases phases;
  for (std::size_t p = 0; p < phases.Us.size(); ++p) {
    phases.Us[p] = row.OptionalInt(static_cast<int>(p));
  }
  return phases;
}

template <ColumnWriter TValues>
void WriteSeries(TValues& values, const TSeriesRecord& record) {
  using C = TSeriesColumn;
  const TSeriesSummary& summary = record.Summary;
  values.Put(WriteAt(C::Uuid), record.Uuid);
  values.Put(WriteAt(C::Digest), record.Digest);
  values.Put(WriteAt(C::StoredUtc), record.StoredUtc);
  values.Put(WriteAt(C::TimeUtc), record.TimeUtc);
  values.Put(WriteAt(C::Label), record.Label);
  values.Put(WriteAt(C::CommandLine), record.CommandLine);
  values.Put(WriteAt(C::MachineKey), summary.MachineKey);
  values.Put(WriteAt(C::Runs), summary.Runs);
  values.Put(WriteAt(C::MedianScore), summary.MedianScore);
  values.Put(WriteAt(C::PreciseScore), summary.PreciseScore);
  values.Put(WriteAt(C::IntervalLow), summary.IntervalLow);
  values.Put(WriteAt(C::IntervalHigh), summary.IntervalHigh);
  values.Put(WriteAt(C::Valid), summary.Valid);
  values.Put(WriteAt(C::InvalidReasons), record.InvalidReasons);
  values.Put(WriteAt(C::Document), record.Document);
  values.Put(WriteAt(C::SetupKey), summary.SetupKey);
}

// The decision's row; its Id is the database's own.
template <ColumnWriter TValues>
void WriteDecision(TValues& values, const TDecision& decision) {
  using C = TDecisionColumn;
  values.Put(WriteAt(C::Kind), std::string(DecisionName(decision.Kind)));
  values.Put(WriteAt(C::SeriesId), decision.SeriesId);
  values.Put(WriteAt(C::SeriesUuid), decision.SeriesUuid);
  values.Put(WriteAt(C::Reason), decision.Reason);
  values.Put(WriteAt(C::DecidedUtc), decision.DecidedUtc);
}

// The run at `position` of series `seriesId`.
template <ColumnWriter TValues>
void WriteRun(TValues& values, std::int64_t seriesId, std::int64_t position, const TRunRow& run) {
  using C = TRunColumn;
  values.Put(WriteAt(C::SeriesId), seriesId);
  values.Put(WriteAt(C::Position), position);
  values.Put(WriteAt(C::Run), run.Run);
  values.Put(WriteAt(C::Score), run.Score);
  values.Put(WriteAt(C::PreciseScore), run.PreciseScore);
  values.Put(WriteAt(C::ElapsedTicksMs), run.ElapsedTicksMs);
  values.Put(WriteAt(C::ElapsedUs), run.ElapsedUs);
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
    values.Put(WriteAt(C::FirstPhase) + static_cast<int>(p),
               run.PhasesUs ? std::optional<std::int64_t>((*run.PhasesUs)[p]) : std::nullopt);
  }
  values.Put(WriteAt(C::Valid), run.Valid);
  values.Put(WriteAt(C::InvalidReasons), run.InvalidReasons);
  values.Put(WriteAt(C::Rest), run.Rest);
}

}  // namespace History
