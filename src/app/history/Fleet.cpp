/*
 * Builds the rows of both fleet views from the store. MachineRows asks for the counted keys, then
 * reads a window of series for each to date the last step in its score. FleetTableOf gathers each
 * label's newest scored series by key and passes them to FleetRowOf, which pools each side,
 * summarises it and tests each later side against the first. Both drop excluded series after
 * loading them, by binary search, so ExcludedIds has to return its ids in ascending order. All
 * store reads end before the parallel part of FleetTableOf begins.
 */
#include "app/history/Fleet.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "app/compare/Parallel.h"
#include "app/history/HistorySteps.h"
#include "app/result/Environment.h"
#include "app/result/Keys.h"
#include "app/result/SeriesJson.h"
#include "app/stats/Statistics.h"
#include "bench/Score.h"

namespace History {

namespace Compare = Runner::Compare;

namespace {

// An absent value and an empty string both become "-". The branch is chosen at compile time
// because std::to_string has no overload for a string.
template <typename T>
std::string Or(const std::optional<T>& value) {
  if (!value) return "-";
  if constexpr (std::is_same_v<T, std::string>) {
    return value->empty() ? "-" : *value;
  } else {
    return std::to_string(*value);
  }
}

// A side's pooled series oldest first, as the scores and the median times
// (the score's formula backwards) that compare's statistics take.
struct TPooled {
  // Scores and Ms run in step: the same index is the same series in both.
  std::vector<double> Scores;
  std::vector<double> Ms;
  // Points into the vector given to Pool, which therefore has to outlive this object.
  const TStoredSeries* Only = nullptr;  // the one series, when there is one
};

// The cap applies before the scores are checked, so a series skipped here is not replaced by an
// older one.
TPooled Pool(const std::vector<TStoredSeries>& newestFirst) {
  TPooled pooled;
  const std::size_t n = std::min(newestFirst.size(), kFleetSeries);
  // Walks from the oldest of the newest n down to index 0, turning newest first into oldest first;
  // with n = 0 the body never runs.
  for (std::size_t i = n; i-- > 0;) {
    const std::optional<double>& score = newestFirst[i].Summary.PreciseScore;
    // The score is a divisor below: zero or a non-finite score would give a time the statistics
    // cannot use.
    if (!score || !std::isfinite(*score) || *score <= 0) continue;
    pooled.Scores.push_back(*score);
    pooled.Ms.push_back(double(Bench::kScoreNumerator) / *score);
    pooled.Only = &newestFirst[i];
  }
  // The loop leaves Only at the last series pooled, which means something only if it was the sole
  // one.
  if (pooled.Scores.size() != 1) pooled.Only = nullptr;
  return pooled;
}

// A side without series keeps the defaults of TFleetSide with Series at 0, which VersusOf tests
// before it divides.
TFleetSide SideOf(const TPooled& pooled, const Model::TBootstrap& bootstrap) {
  TFleetSide side;
  side.Series = pooled.Scores.size();
  if (side.Series == 0) return side;
  side.Median = Model::Median(pooled.Scores);
  // One value cannot be resampled into an interval, so the series' own is taken, but only if it
  // encloses the precise score shown beside it. Otherwise Low and High stay as they were.
  if (pooled.Only != nullptr) {
    const TSeriesSummary& s = pooled.Only->Summary;
    if (s.IntervalLow && s.IntervalHigh && *s.IntervalLow <= side.Median &&
        side.Median <= *s.IntervalHigh) {
      side.Low = *s.IntervalLow;
      side.High = *s.IntervalHigh;
    }
    return side;
  }
  // A block bootstrap draws runs of neighbouring values, so it depends on the oldest-first order
  // that Pool made.
  const Model::TInterval interval = Model::MedianInterval(pooled.Scores, bootstrap);
  side.Low = interval.Low;
  side.High = interval.High;
  return side;
}

TFleetVersus VersusOf(const TPooled& base, const TFleetSide& baseSide, const TPooled& next,
                      const TFleetSide& nextSide, const Compare::TSettings& settings) {
  TFleetVersus versus;
  if (baseSide.Series == 0 || nextSide.Series == 0) return versus;
  // Scores, not times: 1100 against 1000 gives 1.1, and above 1 the later label is faster.
  versus.Ratio = nextSide.Median / baseSide.Median;
  // If even the most extreme outcome for these two counts cannot get below alpha, a test could
  // never be significant. With a smallest p-value of 0.1 and alpha 0.05 the verdict is "too few
  // series", while Ratio is already set. The negated form also lands here if the p-value is NaN.
  if (!(Model::SmallestPValue(next.Ms.size(), base.Ms.size()) < settings.Alpha)) {
    versus.Verdict = "too few series";
    return versus;
  }
  // Compare measures times, where less is faster, so the sides go in as Ms; the base is first, so
  // the verdict speaks of the later label.
  Compare::TResult a;
  a.Measures.push_back({"total", base.Ms});
  Compare::TResult b;
  b.Measures.push_back({"total", next.Ms});
  const Compare::TComparison comparison = Compare::CompareResults(a, b, settings);
  const Compare::TMeasureComparison& total = comparison.Measures.back();
  versus.PValue = total.Test.PValue;
  versus.Verdict = Compare::VerdictText(total.Verdict);
  versus.Significant = total.Verdict != Compare::TVerdict::NoSignificantDifference;
  return versus;
}

}  // namespace

// A document without an environment object leaves each field unset and gives "- x-, - -, depth -,
// -".
std::string MachineDescription(const nlohmann::json& document) {
  Model::TEnvironment e;
  const auto environment = document.find(Model::Key::kEnvironment);
  if (environment != document.end() && environment->is_object()) {
    try {
      e = environment->get<Model::TEnvironment>();
    } catch (const std::exception&) {
      e = {};  // an environment of the wrong kinds describes nothing
    }
  }
  return Or(e.CpuModel) + " x" + Or(e.CpuCount) + ", " + Or(e.ServerVendor) + " " +
         Or(e.ServerRelease) + ", depth " + Or(e.Depth) + ", " + Or(e.WindowManager);
}

// The filter decides which keys appear, their counts and the newest series; the step is sought in
// the key's whole recent history, whatever label or dates were asked for.
std::vector<TMachineRow> MachineRows(TStore& store, const TFilter& filter) {
  const bool narrowed = filter.Label || filter.Since || filter.Until;
  std::vector<TMachineRow> rows;
  const std::vector<std::int64_t> excluded = ExcludedIds(store.Decisions());
  for (const TMachineCount& count : store.Machines(filter)) {
    TMachineRow row;
    row.Key = GroupKey(count.Key, count.SetupKey).value_or(count.Key);
    row.Series = count.Series;
    TFilter ofKey;
    ofKey.MachineKey = count.Key;
    ofKey.SetupKey = count.SetupKey;
    ofKey.Limit = static_cast<std::int64_t>(kListStepWindow);
    const std::vector<TStoredSeries> history = store.List(ofKey);  // newest first
    std::vector<TStoredSeries> newest = history;
    // The history above ignores label and dates, so the newest series that passes them needs a
    // query of its own.
    if (narrowed) {
      TFilter narrow = filter;
      narrow.MachineKey = count.Key;
      narrow.SetupKey = count.SetupKey;
      narrow.Limit = 1;
      newest = store.List(narrow);
    }
    if (newest.empty()) continue;  // gone since it was counted
    row.Newest = newest.front();
    std::vector<std::size_t> at;  // newest-first positions of the points
    std::vector<TSeriesPoint> points;
    // FindSteps gets its points oldest first. Excluded series and those without a usable score
    // give no point, so a point's index is not its place in the history; `at` keeps the link.
    for (std::size_t i = history.size(); i-- > 0;) {
      if (std::binary_search(excluded.begin(), excluded.end(), history[i].Id)) continue;
      if (const auto point = ScorePoint(history[i])) {
        at.push_back(i);
        points.push_back(*point);
      }
    }
    const TStepFit fit = FindSteps(points);
    if (!fit.Steps.empty()) {
      row.Step = fit.Steps.back();
      // With five series and the one at position 3 excluded, `at` is {4, 2, 1, 0}. A step at point
      // 1 is then position 2, and positions 2, 1 and 0 make SinceStep 3. Excluded series newer
      // than the step are counted too.
      const std::size_t position = at[row.Step->Index];
      row.StepSeries = history[position];
      row.SinceStep = position + 1;
    }
    row.Description = MachineDescription(store.Document(row.Newest.Id));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Works on its arguments alone, so that FleetTableOf can call it for several keys at once.
TFleetRow FleetRowOf(std::string key, std::string description,
                     const std::vector<std::vector<TStoredSeries>>& sides,
                     const Compare::TSettings& settings) {
  TFleetRow row;
  row.Key = std::move(key);
  row.Description = std::move(description);
  std::vector<TPooled> pooled;
  for (const std::vector<TStoredSeries>& side : sides) {
    pooled.push_back(Pool(side));
    row.Sides.push_back(SideOf(pooled.back(), settings.Bootstrap));
  }
  // The first side is the base and has no entry of its own: Versus[i - 1] belongs to Sides[i].
  for (std::size_t i = 1; i < sides.size(); ++i)
    row.Versus.push_back(VersusOf(pooled[0], row.Sides[0], pooled[i], row.Sides[i], settings));
  return row;
}

TFleetTable FleetTableOf(TStore& store, const std::vector<std::string>& labels,
                         const TFilter& filter, const Compare::TSettings& settings) {
  TFleetTable table;
  table.Labels = labels;
  table.Alpha = settings.Alpha;
  table.ThresholdPercent = settings.ThresholdPercent;
  // The map's order is the order of the table's rows.
  std::map<std::string, std::vector<std::vector<TStoredSeries>>> byKey;
  TFilter each = filter;
  // The number of series is set by the kFleetSeries argument below, not by the caller's Limit.
  each.Limit.reset();
  // An excluded series is in no side's pool, which then holds fewer.
  const std::vector<std::int64_t> excluded = ExcludedIds(store.Decisions());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    each.Label = labels[i];
    for (TStoredSeries& series : store.NewestScored(each, kFleetSeries)) {
      const std::optional<std::string> key = GroupKey(series.Summary);
      if (!key || std::binary_search(excluded.begin(), excluded.end(), series.Id)) continue;
      auto& sides = byKey[*key];
      // Every key gets one side per label, even if it first turns up under a later one. A key seen
      // only under the second of two labels has an empty first side, and the indexes still match
      // Labels.
      sides.resize(labels.size());
      sides[i].push_back(std::move(series));
    }
  }
  // The description of each key from its newest pooled series: the store
  // reads one document per key, the statistics then go side by side.
  std::vector<std::string> keys;
  std::vector<std::string> descriptions;
  for (const auto& [key, sides] : byKey) {
    // Never null after the loop, since a key enters the map only together with a series. Each side
    // is newest first, so its front is enough; on equal times the earlier label wins.
    const TStoredSeries* newest = nullptr;
    for (const std::vector<TStoredSeries>& side : sides)
      if (!side.empty() && (newest == nullptr || side.front().TimeUtc > newest->TimeUtc))
        newest = &side.front();
    keys.push_back(key);
    descriptions.push_back(MachineDescription(store.Document(newest->Id)));
  }
  // The workers look keys up with at(), which never inserts, so the shared map stays unchanged
  // while they run.
  table.Rows = Compare::InParallel(keys.size(), [&](std::size_t k) {
    return FleetRowOf(keys[k], descriptions[k], byKey.at(keys[k]), settings);
  });
  return table;
}

}  // namespace History
