/*
 * Finds what the history list marks beside its series: score level steps and version changes. Both
 * searches first reduce the listed series to distinct pairs of machine and setup key, then query
 * the store again per pair, since the neighbours that matter may not be in the list. Series
 * without a machine key take no part. The results are maps by series id, in which a missing id
 * means nothing to mark.
 */
#include "app/history/HistorySteps.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "app/history/store/MachineKey.h"

namespace History {

std::optional<TSeriesPoint> ScorePoint(const TStoredSeries& series) {
  const TSeriesSummary& s = series.Summary;
  // Unknown validity counts as valid here; a missing, infinite or NaN score gives no point.
  if (!s.Valid.value_or(true) || !s.PreciseScore || !std::isfinite(*s.PreciseScore))
    return std::nullopt;
  TSeriesPoint point{*s.PreciseScore};
  // The interval is used only when both ends are finite and enclose the score. A score of 1000
  // with the interval 1005 to 1010 keeps its point but loses the interval.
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
  // The ids must come in ascending order, as the binary search below depends on it.
  const std::vector<std::int64_t> excluded = ExcludedIds(store.Decisions());
  for (const auto& [machine, setup] : keys) {
    TFilter filter;
    filter.MachineKey = machine;
    filter.SetupKey = setup;
    // The limit applies before excluded and unscored series are dropped, so a fit can rest on
    // fewer points: 200 listed with 8 dropped leave 192.
    filter.Limit = static_cast<std::int64_t>(kListStepWindow);
    std::vector<std::int64_t> ids;
    std::vector<TSeriesPoint> points;
    std::vector<TStoredSeries> history = store.List(filter);
    // The list comes newest first, while the fit needs the oldest first.
    std::reverse(history.begin(), history.end());
    for (const TStoredSeries& series : history) {
      if (std::binary_search(excluded.begin(), excluded.end(), series.Id)) continue;
      if (const auto point = ScorePoint(series)) {
        ids.push_back(series.Id);
        points.push_back(*point);
      }
    }
    // A step's index counts points, not listed series; ids grows in lockstep with points and leads
    // back to the right series.
    for (const TStep& step : FindSteps(points).Steps) steps.emplace(ids[step.Index], step);
  }
  return steps;
}

std::map<std::int64_t, std::string> VersionChangesOf(TStore& store,
                                                     const std::vector<TStoredSeries>& list) {
  // Each listed series' predecessor in its machine and setup, by id.
  std::map<std::pair<std::string, std::optional<std::string>>, std::vector<std::int64_t>> groups;
  // The lookup alone creates an empty group; its ids are filled from the store below.
  for (const TStoredSeries& series : list)
    if (series.Summary.MachineKey) groups[{*series.Summary.MachineKey, series.Summary.SetupKey}];
  std::map<std::int64_t, std::int64_t> before;
  for (auto& [key, ids] : groups) {
    TFilter filter;
    filter.MachineKey = key.first;
    filter.SetupKey = key.second;
    for (const TStoredSeries& series : store.List(filter)) ids.push_back(series.Id);
    // Predecessors go by id, whatever order the list came in: ids 3, 8, 9 give 8 after 3 and 9
    // after 8, while 3 has none.
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 1; i < ids.size(); ++i) before[ids[i]] = ids[i - 1];
  }
  std::map<std::int64_t, std::vector<TField>> versions;
  // Keeps the version fields of documents already read, because one series is often both a listed
  // one and the predecessor of the next. The references stay valid when later entries are added,
  // since std::map does not move its elements; `was` below depends on that.
  const auto of = [&](std::int64_t id) -> const std::vector<TField>& {
    auto it = versions.find(id);
    if (it == versions.end()) it = versions.emplace(id, VersionFields(store.Document(id))).first;
    return it->second;
  };
  std::map<std::int64_t, std::string> changes;
  for (const TStoredSeries& series : list) {
    const auto previous = before.find(series.Id);
    if (previous == before.end()) continue;
    const std::vector<TField>& was = of(previous->second);
    const std::vector<TField>& is = of(series.Id);
    std::string text;
    // Fields are paired by position, so both documents must give them in the same order.
    for (std::size_t i = 0; i < is.size() && i < was.size(); ++i) {
      if (is[i].second == was[i].second) continue;
      const auto value = [](const nlohmann::json& v) {
        return v.is_null() ? std::string("-") : v.is_string() ? v.get<std::string>() : v.dump();
      };
      text += (text.empty() ? "" : "; ") + is[i].first + " " + value(was[i].second) + " -> " +
              value(is[i].second);
    }
    if (!text.empty()) changes.emplace(series.Id, std::move(text));
  }
  return changes;
}

}  // namespace History
