#include "app/history/HistorySteps.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace History {

std::optional<TSeriesPoint> ScorePoint(const TStoredSeries& series) {
  const TSeriesSummary& s = series.Summary;
  if (!s.Valid.value_or(true) || !s.PreciseScore || !std::isfinite(*s.PreciseScore))
    return std::nullopt;
  TSeriesPoint point{*s.PreciseScore};
  if (s.IntervalLow && s.IntervalHigh && std::isfinite(*s.IntervalLow) &&
      std::isfinite(*s.IntervalHigh) && *s.IntervalLow <= *s.PreciseScore &&
      *s.PreciseScore <= *s.IntervalHigh) {
    point.Low = *s.IntervalLow;
    point.High = *s.IntervalHigh;
  }
  return point;
}

std::map<std::int64_t, TStep> StepsOf(TStore& store, const std::vector<TStoredSeries>& list) {
  std::set<std::pair<std::string, std::optional<std::string>>> keys;
  for (const TStoredSeries& series : list)
    if (series.Summary.MachineKey)
      keys.insert({*series.Summary.MachineKey, series.Summary.SetupKey});
  std::map<std::int64_t, TStep> steps;
  if (keys.empty()) return steps;
  const std::vector<std::int64_t> excluded = ExcludedIds(store.Decisions());
  for (const auto& [machine, setup] : keys) {
    TFilter filter;
    filter.MachineKey = machine;
    filter.SetupKey = setup;
    filter.Limit = static_cast<std::int64_t>(kListStepWindow);
    std::vector<std::int64_t> ids;
    std::vector<TSeriesPoint> points;
    std::vector<TStoredSeries> history = store.List(filter);
    std::reverse(history.begin(), history.end());
    for (const TStoredSeries& series : history) {
      if (std::binary_search(excluded.begin(), excluded.end(), series.Id)) continue;
      if (const auto point = ScorePoint(series)) {
        ids.push_back(series.Id);
        points.push_back(*point);
      }
    }
    for (const TStep& step : FindSteps(points).Steps) steps.emplace(ids[step.Index], step);
  }
  return steps;
}

}  // namespace History
