// The steps `history` marks in its list: where the level of a machine
// key's score changes, found as the page finds them (FindSteps over the
// key's valid series with a score, oldest first, each its precise score
// with its interval), so the list and the page mark the same series
// within the window below.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "app/history/store/Store.h"
#include "app/stats/StepDetection.h"

namespace History {

// The list fits each key's newest kListStepWindow series (the page fits
// every series): a longer history would cost the list more than its
// 100 ms, so a step that only a longer history shows is on the page alone.
inline constexpr std::size_t kListStepWindow = 200;

// The score's point of a stored series, as the page and check use it; none
// for a series that is not valid or has no score.
std::optional<TSeriesPoint> ScorePoint(const TStoredSeries& series);

// The steps of every machine key that `list` shows, by the id of the first
// series at the new level (whether or not `list` shows that series).
// Excluded series (`history exclude`) are left out of the fit.
std::map<std::int64_t, TStep> StepsOf(TStore& store, const std::vector<TStoredSeries>& list);

// The version changes the list names: at each listed series whose versions
// (MachineKey.h's VersionFields) differ from those of the series of its
// machine and setup stored just before it, "X server release 21.1.7 ->
// 21.1.8", by its id. Reads the two documents of each listed series.
std::map<std::int64_t, std::string> VersionChangesOf(TStore& store,
                                                     const std::vector<TStoredSeries>& list);

}  // namespace History
