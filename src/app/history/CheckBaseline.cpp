/*
 * Finds the stored series to judge and rebuilds the level it is judged against by replaying the
 * history on each call. FindTarget gives the series; FindBaseline then takes the list from
 * Walkable, the decisions and the target as compare reads it, and goes through the list in id
 * order. Each earlier series is read by LevelSeries, compared with the Pooled level so far, and
 * filed either in the level or among the regressions. What becomes of one series therefore depends
 * on all those before it, so the order of the walk must not change.
 */
#include "app/history/CheckBaseline.h"

#include <algorithm>
#include <set>

#include "app/history/HistoryCompare.h"
#include "app/history/store/MachineKey.h"
#include "app/result/ThisMachine.h"

namespace History {

namespace Compare = Runner::Compare;

namespace {

// "machine key 1a2b3c4d (AMD EPYC 7B13, 16 CPUs, 31 GiB)".
std::string ThisMachineText() {
  std::string text = "this machine (machine key " + ThisMachineKey();
  // String values are taken out with get, since dump would print them in JSON quotes.
  for (const auto& [name, value] : MachineFields(Model::ThisMachine()))
    text += (name == "CPU" ? ": " : ", ") + name + " " +
            (value.is_string() ? value.get<std::string>() : value.dump());
  return text + ")";
}

// Order counts as well as names, because Pooled joins the measures of different series by index.
bool SameMeasures(const Compare::TResult& a, const Compare::TResult& b) {
  if (a.Measures.size() != b.Measures.size()) return false;
  for (std::size_t i = 0; i < a.Measures.size(); ++i)
    if (a.Measures[i].Name != b.Measures[i].Name) return false;
  return true;
}

// The accept decision that starts the level of `ids` (a machine and
// setup's series up to the target): the last one decided.
std::optional<TDecision> LastAccepted(const std::vector<TDecision>& decisions,
                                      const std::set<std::int64_t>& ids) {
  std::optional<TDecision> accepted;
  // There is no early exit: a later match replaces an earlier one, so the order of `decisions`
  // settles which counts. An accept of a series outside `ids`, such as one newer than the target,
  // is passed over.
  for (const TDecision& decision : decisions)
    if (decision.Kind == TDecisionKind::Accept && ids.contains(decision.SeriesId))
      accepted = decision;
  return accepted;
}

// The series of the target's machine and setup (and label) up to it, by id.
std::vector<TStoredSeries> Walkable(TStore& store, const TStoredSeries& target,
                                    const std::optional<std::string>& label) {
  TFilter filter;
  filter.MachineKey = target.Summary.MachineKey;
  filter.SetupKey = target.Summary.SetupKey;
  filter.Label = label;
  std::vector<TStoredSeries> series = store.List(filter);
  // Only newer series go; the target itself stays in the list, and FindBaseline skips it when it
  // builds the level.
  std::erase_if(series, [&](const TStoredSeries& s) { return s.Id > target.Id; });
  std::sort(series.begin(), series.end(),
            [](const TStoredSeries& a, const TStoredSeries& b) { return a.Id < b.Id; });
  return series;
}

// The series as compare reads it; none when it cannot take part in a
// level (not valid, no score, a result compare refuses, or measures other
// than the target's).
std::optional<TLevelSeries> LevelSeries(TStore& store, const TStoredSeries& series,
                                        const Compare::TResult& target) {
  // A series that does not say whether it is valid counts as valid; only an explicit false rules
  // it out. Both tests come before CompareInput, so such a series is never handed to it.
  if (!series.Summary.Valid.value_or(true) || !series.Summary.PreciseScore) return std::nullopt;
  try {
    TLevelSeries read{series, CompareInput(store, series, Compare::TReadFor::SeriesMedian)};
    if (!SameMeasures(read.Result, target)) return std::nullopt;
    return read;
  } catch (const EStoreError&) {
    // One series that cannot be read is left out rather than ending the whole check. Other kinds
    // of exception still go up to the caller.
    return std::nullopt;
  }
}

}  // namespace

std::string ThisMachineKey() { return MachineKey(Model::ThisMachine()); }

TStoredSeries FindTarget(TStore& store, const TCheckTarget& target) {
  // A selector settles the matter alone: the machine key and the label are then not looked at.
  if (target.Selector) return store.Find(*target.Selector);
  TFilter filter;
  filter.MachineKey = target.MachineKey.value_or(ThisMachineKey());
  filter.Label = target.Label;
  const std::vector<TStoredSeries> series = store.List(filter);
  if (series.empty()) {
    std::string whose = target.MachineKey ? "machine key " + *target.MachineKey : ThisMachineText();
    if (target.Label) whose += " under the label \"" + *target.Label + "\"";
    throw EStoreError("has no series of " + whose +
                      " to check (name one: history check ID, or --key KEY)");
  }
  return *std::max_element(
      series.begin(), series.end(),
      [](const TStoredSeries& a, const TStoredSeries& b) { return a.Id < b.Id; });
}

// Joins the times measure by measure, oldest series first, and keeps the borders in SeriesRuns:
// series of 10, 12 and 10 runs give 32 times and {10, 12, 10}. All series must have the first
// one's measures, which LevelSeries sees to. An empty level gives an empty result.
Compare::TResult Pooled(const std::vector<TLevelSeries>& level) {
  Compare::TResult base;
  if (level.empty()) return base;
  for (const Compare::TSeries& measure : level.front().Result.Measures)
    base.Measures.push_back({measure.Name, {}});
  for (const TLevelSeries& series : level) {
    const Compare::TResult& result = series.Result;
    for (std::size_t i = 0; i < result.Measures.size(); ++i) {
      auto& into = base.Measures[i].Ms;
      into.insert(into.end(), result.Measures[i].Ms.begin(), result.Measures[i].Ms.end());
    }
    base.SeriesRuns.push_back(result.Measures.back().Ms.size());
  }
  // A pool has one program and one environment, so the newest series stands for all of them here.
  base.Program = level.back().Result.Program;
  base.Environment = level.back().Result.Environment;
  base.Path = "history: " + std::to_string(level.size()) + " series, " +
              StoredName(level.front().Series) + " to " + StoredName(level.back().Series);
  return base;
}

TBaseline FindBaseline(TStore& store, const TStoredSeries& target,
                       const std::optional<std::string>& label,
                       const Compare::TSettings& settings) {
  if (!target.Summary.MachineKey)
    throw EStoreError("has series " + std::to_string(target.Id) +
                      ", which records no machine: it has no history to be checked against");
  // Not guarded as in LevelSeries: without a readable target there is nothing to judge, so the
  // error goes to the caller.
  TBaseline baseline{
      .Target = {target, CompareInput(store, target, Compare::TReadFor::SeriesMedian)}};
  baseline.Walked = Walkable(store, target, label);
  std::set<std::int64_t> ids;
  for (const TStoredSeries& series : baseline.Walked) ids.insert(series.Id);
  const std::vector<TDecision> decisions = store.Decisions();
  baseline.Accepted = LastAccepted(decisions, ids);
  const std::vector<std::int64_t> excludedIds = ExcludedIds(decisions);
  const std::set<std::int64_t> excluded(excludedIds.begin(), excludedIds.end());
  // Ids below this are skipped, while the accepted series itself can be the level's first. If the
  // target is the accepted one, everything before it is skipped and the level stays empty.
  const std::int64_t from = baseline.Accepted ? baseline.Accepted->SeriesId : 0;
  std::vector<TLevelSeries>& level = baseline.Level;
  for (const TStoredSeries& series : baseline.Walked) {
    if (series.Id < from || series.Id == target.Id) continue;
    if (excluded.contains(series.Id)) {
      ++baseline.Excluded;
      continue;
    }
    std::optional<TLevelSeries> read = LevelSeries(store, series, baseline.Target.Result);
    if (!read) {
      ++baseline.Unusable;
      continue;
    }
    // The first three usable series join unjudged. After that only one slower beyond the threshold
    // is kept out; a faster one joins and moves the level.
    if (level.size() >= kMinHistory &&
        Compare::CompareResults(Pooled(level), read->Result, settings).SlowerBeyondThreshold) {
      baseline.Regressions.push_back(series);
      baseline.Open.push_back(series);
      continue;
    }
    // A series that joins closes the regressions before it, but they stay in Regressions: with 7
    // and 8 slower and 9 not, Regressions holds 7 and 8 and Open is empty.
    baseline.Open.clear();
    level.push_back(std::move(*read));
    // One series joins at a time, so dropping the oldest once is enough: the 21st to join pushes
    // out the first.
    if (level.size() > kMaxHistory) level.erase(level.begin());
  }
  return baseline;
}

}  // namespace History
