/*
 * Turns stored series into the input of the HTML history page and writes that page. PageInputOf
 * gathers the passing series first, reads their documents and phase times in parallel, then feeds
 * them one after another to TPageBuilder, which groups them by machine and setup. Order carries
 * meaning throughout: the i-th read belongs to the i-th series, and a change is noted against the
 * series added just before. AddNotices runs last, over the same list, to add open regressions and
 * accepted levels. WriteReport wraps this and turns a failed write into a message and an exit
 * status.
 */
#include "app/history/HistoryReport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/ExitStatus.h"
#include "app/compare/Parallel.h"
#include "app/history/FilteredSeries.h"
#include "app/history/HistoryCheck.h"
#include "app/history/page/HistoryPage.h"
#include "app/history/store/MachineKey.h"
#include "app/io/OutputFile.h"
#include "app/io/Printable.h"
#include "app/result/Keys.h"
#include "app/result/RunRecord.h"
#include "app/result/SeriesJson.h"
#include "app/stats/Summary.h"
#include "bench/RunPhases.h"

namespace History {

namespace {

using nlohmann::json;

// Strings come back without JSON quotes and null as "-", so the result is for display and
// comparison, not for parsing back.
std::string Text(const json& value) {
  if (value.is_null()) return "-";
  if (value.is_string()) return value.get<std::string>();
  // The replace handler keeps dump from throwing on bytes that are not valid UTF-8.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The median of `ms` with the distribution-free 95 % interval between the
// order statistics n/2 -+ 0.98 sqrt(n): no resampling, so a page of
// thousands of series costs a sort per phase.
TPageValue MedianOf(std::vector<double>& ms) {
  TPageValue value;
  // With no values the median and both ends stay unset, which stands for an unknown phase.
  if (ms.empty()) return value;
  // Sorts the caller's vector in place; the interval ends below are picked by position and need
  // ascending order.
  std::sort(ms.begin(), ms.end());
  const double n = double(ms.size());
  value.Median = Model::Median(ms);
  // For 16 runs, half is 0.98 * 4 = 3.92, so low is floor(4.08) = 4 and high is ceil(11.92) - 1 =
  // 11: zero-based positions with four values outside the interval on either side.
  const double half = 0.98 * std::sqrt(n);
  const auto low = static_cast<std::ptrdiff_t>(std::floor(n / 2 - half));
  const auto high = static_cast<std::ptrdiff_t>(std::ceil(n / 2 + half)) - 1;
  // Up to three runs are too few for an interval: for n = 3, low is floor(1.5 - 1.70) = -1, and
  // just the median is given. Four runs give positions 0 and 3. The indexes are signed so that a
  // negative low can be seen here.
  if (low >= 0 && high < static_cast<std::ptrdiff_t>(ms.size())) {
    value.Low = ms[static_cast<std::size_t>(low)];
    value.High = ms[static_cast<std::size_t>(high)];
  }
  return value;
}

// The environment fields of the key, and those outside it worth marking
// when they change.
struct TFields {
  std::vector<TEnvironmentField> Key;
  std::vector<TEnvironmentField> Other;
};

TFields FieldsOf(const json& result) {
  TFields fields;
  // A result without an environment is read as a default one, so its series still gets a place on
  // the page instead of failing the report.
  const Model::TEnvironment parsed = EnvironmentOf(result).value_or(Model::TEnvironment{});
  for (auto& [name, value] : MachineFields(parsed)) fields.Key.push_back({name, Text(value)});
  for (auto& [name, value] : SetupFields(parsed)) fields.Key.push_back({name, Text(value)});
  for (auto& [name, value] : VersionFields(result)) fields.Other.push_back({name, Text(value)});
  return fields;
}

// Compares by position, not by name, so both lists must hold the same fields in the same order.
// Entries beyond the shorter list are ignored.
std::vector<TFieldChange> Changed(const std::vector<TEnvironmentField>& before,
                                  const std::vector<TEnvironmentField>& after) {
  std::vector<TFieldChange> changes;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i].Value != after[i].Value)
      changes.push_back({after[i].Name, before[i].Value, after[i].Value});
  return changes;
}

TPageValue ScoreOf(const TSeriesSummary& s) {
  TPageValue value;
  if (s.PreciseScore) value.Median = *s.PreciseScore;
  // An interval with one end missing is dropped whole; the median is set independently of it.
  if (s.IntervalLow && s.IntervalHigh) {
    value.Low = *s.IntervalLow;
    value.High = *s.IntervalHigh;
  }
  return value;
}

std::vector<std::string> ReasonsOf(const TSeriesSummary& s) {
  std::vector<std::string> reasons;
  for (const json& reason : s.InvalidReasons) reasons.push_back(Text(reason));
  return reasons;
}

// What the page takes of a series from the store beyond its summary: its
// environment's fields and each phase's value.
struct TSeriesRead {
  TFields Fields;
  std::vector<TPageValue> Phases;
};

// One value per phase of the run; a run without phase times (an old
// result's) leaves the phase unknown.
std::vector<TPageValue> PhasesOf(TStore& store, const TStoredSeries& stored) {
  const std::vector<TRunPhases> runs = store.RunPhases(stored.Id);
  std::vector<TPageValue> phases;
  std::vector<double> ms;
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
    // The buffer is shared by the phases, and MedianOf reorders it, so it must be emptied before
    // the next phase is collected.
    ms.clear();
    for (const TRunPhases& run : runs)
      if (run.Us[p]) ms.push_back(double(*run.Us[p]) / 1000);
    // A phase counts only when every run has a time for it: with 9 of 10 runs timed it stays
    // unknown, rather than showing a median of a subset.
    phases.push_back(ms.size() == runs.size() ? MedianOf(ms) : TPageValue{});
  }
  return phases;
}

TSeriesRead ReadOne(TStore& store, const TStoredSeries& stored) {
  return {FieldsOf(store.Document(stored.Id)), PhasesOf(store, stored)};
}

// Each series' document and phases, read in as many contiguous parts as
// compare runs pieces side by side, each part on a connection of its own
// (the first on `store`): reading a million runs and parsing ten thousand
// documents is nearly all of the page's time, and parts go as fast as
// one.
std::vector<TSeriesRead> ReadAll(TStore& store, const std::vector<TStoredSeries>& all) {
  // At least 64 series go to a part on average before another is opened: 100 series stay in one
  // part, 1000 use at most 15. An empty list still makes one part, which keeps the division below
  // valid as long as ParallelWidth is at least 1.
  const std::size_t parts =
      std::min(Runner::Compare::ParallelWidth(), std::max<std::size_t>(all.size() / 64, 1));
  // Rounded up so that the parts cover the whole list: 1000 series in 15 parts give 67 a part, and
  // the last one takes the remaining 62.
  const std::size_t size = (all.size() + parts - 1) / parts;
  std::vector<std::vector<TSeriesRead>> read =
      Runner::Compare::InParallel(parts, [&](std::size_t part) {
        // Holds the part's reader open until its loop has ended; `from` refers to it, or to the
        // caller's store in part 0.
        std::unique_ptr<TStore> own = part == 0 ? nullptr : store.OpenReader();
        TStore& from = part == 0 ? store : *own;
        std::vector<TSeriesRead> values;
        for (std::size_t i = part * size; i < std::min(all.size(), (part + 1) * size); ++i)
          values.push_back(ReadOne(from, all[i]));
        return values;
      });
  // Joining the parts by number restores the order of `all`, which PageInputOf relies on when it
  // pairs the two lists by index.
  std::vector<TSeriesRead> joined;
  joined.reserve(all.size());
  for (std::vector<TSeriesRead>& part : read)
    for (TSeriesRead& one : part) joined.push_back(std::move(one));
  return joined;
}

// Collects series into one TPageMachine per group key, in order of first appearance. Add must be
// called in the order the series are to be drawn. Index_ maps a key to a position in
// Input_.Machines, and Other_ runs parallel to that list, holding the fields outside the key of
// the machine's latest series. Positions are kept rather than pointers because the vector may move
// as it grows. The input is held by reference and must outlive the builder.
class TPageBuilder {
 public:
  TPageBuilder(TPageInput& input, std::map<std::int64_t, TDecision> exclusions)
      : Input_(input), Exclusions_(std::move(exclusions)) {}

  void Add(const TStoredSeries& stored, TSeriesRead read) {
    const std::string key = GroupKey(stored.Summary).value_or("-");
    // The size before the push below is the position the new machine will get. A key already known
    // keeps its old position.
    auto [at, added] = Index_.try_emplace(key, Input_.Machines.size());
    TFields& fields = read.Fields;
    if (added) {
      Input_.Machines.push_back({key, fields.Key, {}, {}});
      Other_.push_back(fields.Other);
    }
    TPageMachine& machine = Input_.Machines[at->second];
    std::vector<TEnvironmentField>& other = Other_[at->second];
    if (!added) {
      std::vector<TFieldChange> changes = Changed(other, fields.Other);
      // The series is not yet pushed, so the current size is its own index: a change at a
      // machine's third series is recorded as 2.
      if (!changes.empty()) machine.Changes.push_back({machine.Series.size(), std::move(changes)});
      // Replaced after each comparison, so the next series is measured against its direct
      // predecessor and not against the machine's first.
      other = std::move(fields.Other);
    }
    TPageSeries series;
    series.Id = stored.Id;
    series.Uuid = stored.Uuid;
    series.MedianScore = stored.Summary.MedianScore;
    series.Time = stored.TimeUtc;
    series.Label = stored.Label.value_or("");
    // A summary that does not say whether it is valid counts as valid.
    series.Valid = stored.Summary.Valid.value_or(true);
    series.Reasons = ReasonsOf(stored.Summary);
    // An excluded series still goes on the page, carrying the reason of its decision.
    if (const auto exclusion = Exclusions_.find(stored.Id); exclusion != Exclusions_.end())
      series.Excluded = exclusion->second.Reason;
    // Clamped before the cast, since a negative count would become a huge unsigned number.
    series.Runs = static_cast<std::size_t>(std::max<std::int64_t>(stored.Summary.Runs, 0));
    series.Score = ScoreOf(stored.Summary);
    series.Phases = std::move(read.Phases);
    machine.Series.push_back(std::move(series));
  }

 private:
  TPageInput& Input_;
  std::map<std::int64_t, TDecision> Exclusions_;
  std::map<std::string, std::size_t> Index_;
  std::vector<std::vector<TEnvironmentField>> Other_;
};

std::string NowUtc() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // gmtime_r fills a local struct, unlike gmtime with its shared one. The text, such as
  // 2026-12-18T17:40:00Z, takes 20 characters and fits the buffer with its terminator.
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace

namespace {

// Of each machine and setup on the page, its newest series judged as
// `history check` judges it, and each accepted level of a series shown.
void AddNotices(TStore& store, const std::vector<TStoredSeries>& all,
                const std::vector<TDecision>& decisions, TPageInput& input) {
  // Both maps point into `all`, which must stay unchanged while they are used.
  std::map<std::string, const TStoredSeries*> newest;
  std::map<std::int64_t, const TStoredSeries*> byId;
  for (const TStoredSeries& series : all) {
    byId[series.Id] = &series;
    const auto key = GroupKey(series.Summary);
    // Newest means the highest id, not the latest time. The lookup may create a null entry, but
    // the same statement then fills it, so the loop below meets no null. A series without a group
    // key is not judged.
    if (key && (newest[*key] == nullptr || newest[*key]->Id < series.Id)) newest[*key] = &series;
  }
  for (const auto& [key, series] : newest) {
    TCheckResult check;
    try {
      check = CheckSeries(store, {.Selector = std::to_string(series->Id)}, {});
    } catch (const EStoreError&) {
      continue;  // a series check cannot judge is no regression to list
    }
    if (check.Verdict != TCheckVerdict::Regression) continue;
    // Relies on a Regression verdict coming with a baseline and a report that holds at least one
    // comparison with a measure.
    const auto& open = check.Baseline->Open;
    // With no open series before it, the judged series itself is where the new level starts.
    const TStoredSeries& first = open.empty() ? *series : open.front();
    const double change = check.Report->Comparisons.front().Measures.back().ChangePercent();
    std::ostringstream text;
    // The count adds the judged series to the open ones: two open series give "(3 series)".
    text << std::fixed << std::setprecision(1) << "slower by " << change << " % since #" << first.Id
         << " (" << open.size() + 1 << " series); history accept " << first.Id
         << " takes the new level";
    input.OpenRegressions.push_back({key, first.Id, text.str()});
  }
  for (const TDecision& decision : decisions) {
    const auto found = byId.find(decision.SeriesId);
    // An accepted level is listed only if its series passed the page's filter, because byId holds
    // just those.
    if (decision.Kind != TDecisionKind::Accept || found == byId.end()) continue;
    std::string text = "level accepted on " + decision.DecidedUtc;
    if (!decision.Reason.empty()) text += " (\"" + decision.Reason + "\")";
    input.AcceptedLevels.push_back(
        {GroupKey(found->second->Summary).value_or("-"), decision.SeriesId, text});
  }
}

}  // namespace

TPageInput PageInputOf(TStore& store, const std::string& generated, const TFilter& filter) {
  TPageInput input;
  input.Generated = generated;
  // Names are added in the same phase order in which PhasesOf adds values, so a name and its value
  // share an index.
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p)
    input.PhaseNames.emplace_back(Unit1::kRunPhases[p].Name);
  std::vector<TStoredSeries> all;
  ForEachPassing(store, filter, [&](const TStoredSeries& series) { all.push_back(series); });
  std::vector<TSeriesRead> read = ReadAll(store, all);
  const std::vector<TDecision> decisions = store.Decisions();
  TPageBuilder builder(input, Exclusions(decisions));
  // Moves the reads away but leaves `all` intact, as AddNotices still needs it.
  for (std::size_t i = 0; i < all.size(); ++i) builder.Add(all[i], std::move(read[i]));
  AddNotices(store, all, decisions, input);
  return input;
}

int WriteReport(TStore& store, const std::string& path, std::ostream& err, const TFilter& filter,
                std::optional<TFleetTable> fleet) {
  // Built outside the try block, so a store fault reaches the caller and is not reported as a page
  // that could not be written.
  TPageInput input = PageInputOf(store, NowUtc(), filter);
  input.Fleet = std::move(fleet);
  try {
    WriteHistoryPage(path, input);
  } catch (const App::TFileError& error) {
    err << "kolmira-bench history: " << App::Printable(path) << ": cannot be written ("
        << error.what() << ")\n";
    return App::kExitFailed;
  } catch (const std::invalid_argument& error) {
    err << "kolmira-bench history: " << App::Printable(path) << ": no page made ("
        << App::Printable(error.what()) << ")\n";
    return App::kExitFailed;
  }
  return App::kExitDone;
}

}  // namespace History
