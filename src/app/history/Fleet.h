// The fleet views of `history`: one row per machine key (`--by-machine`),
// and every machine key's score under two or more labels side by side
// (`--label A --label B`), with each later label against the first by
// compare's statistics.
//
// What a label's side pools: the newest kFleetSeries series of that label
// and key that are valid (or never judged) and have a precise score, each
// one value, its precise score. The side's figure is the median of those
// values with the 95 % interval of that median (the block bootstrap the
// runner uses for a series' runs; a side of one series keeps that series'
// own interval). The comparison is compare's on the series' median times,
// each series one value, as `history check` pools whole series: what
// varies from one series to the next on a machine is the noise a label's
// difference must stand out of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/compare/Comparison.h"
#include "app/history/page/FleetInput.h"
#include "app/history/store/Store.h"
#include "app/stats/StepDetection.h"

namespace History {

// A machine key's row of `history --by-machine`.
struct TMachineRow {
  std::string Key;
  std::string Description;  // MachineDescription of its newest series
  std::int64_t Series = 0;  // those that pass the filter
  TStoredSeries Newest;     // the newest of those
  // The last step in the score over the key's newest kListStepWindow series
  // (HistorySteps.h), where it starts, and how many of the key's series
  // there are from that one on, it included.
  std::optional<TStep> Step;
  std::optional<TStoredSeries> StepSeries;
  std::size_t SinceStep = 0;
};

// "AMD EPYC x16, The X.Org Foundation 12101007, depth 24, Openbox": the
// CPU, the X server, the depth and the window manager of a stored result
// (its document), "-" for each one it does not record.
std::string MachineDescription(const nlohmann::json& document);

// By machine key; series without a key are left out. `filter`'s Limit is
// not used.
std::vector<TMachineRow> MachineRows(TStore& store, const TFilter& filter);

// One key's row from each label's pooled series, newest first as
// TStore::NewestScored gives them (at most kFleetSeries are used).
TFleetRow FleetRowOf(std::string key, std::string description,
                     const std::vector<std::vector<TStoredSeries>>& sides,
                     const Runner::Compare::TSettings& settings);

// Every machine key that has a pooled series under any of `labels` (two or
// more), by key. `filter`'s key, Since and Until narrow the series; its
// Label and Limit are not used.
TFleetTable FleetTableOf(TStore& store, const std::vector<std::string>& labels,
                         const TFilter& filter, const Runner::Compare::TSettings& settings);

}  // namespace History
