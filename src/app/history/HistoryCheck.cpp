#include "app/history/HistoryCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/ExitStatus.h"
#include "app/compare/JsonReport.h"
#include "app/compare/TextReport.h"
#include "app/history/HistoryCompare.h"
#include "app/history/HistorySteps.h"
#include "app/history/HistoryViews.h"
#include "app/io/Printable.h"

namespace History {

namespace Compare = Runner::Compare;

namespace {

// The valid series of the newest one's key before it, oldest first, from
// its last step on; sets the step in `check`.
void FindHistory(TStore& store, TCheckResult& check) {
  if (!check.Newest.Summary.MachineKey) return;
  TFilter filter;
  filter.MachineKey = check.Newest.Summary.MachineKey;
  filter.Limit = static_cast<std::int64_t>(kStepWindow + 1);
  std::vector<TStoredSeries> earlier;
  std::vector<TSeriesPoint> points;
  std::vector<TStoredSeries> newestFirst = store.List(filter);
  std::reverse(newestFirst.begin(), newestFirst.end());
  for (TStoredSeries& series : newestFirst) {
    if (series.Id == check.Newest.Id) continue;
    if (const auto point = ScorePoint(series)) {
      points.push_back(*point);
      earlier.push_back(std::move(series));
    }
  }
  std::size_t from = 0;
  const TStepFit fit = FindSteps(points);
  if (!fit.Steps.empty()) {
    check.Step = fit.Steps.back();
    check.StepSeries = earlier[check.Step->Index];
    from = check.Step->Index;
  }
  from = std::max(from, earlier.size() - std::min(earlier.size(), kMaxHistory));
  check.History.assign(earlier.begin() + static_cast<std::ptrdiff_t>(from), earlier.end());
}

// The history's runs as one result, measure by measure, in time order;
// series whose measures are not the newest's (an older format) are left
// out of `history`.
Compare::TResult Pooled(TStore& store, std::vector<TStoredSeries>& history,
                        const Compare::TResult& newest) {
  Compare::TResult base;
  for (const Compare::TSeries& measure : newest.Measures)
    base.Measures.push_back({measure.Name, {}});
  std::vector<TStoredSeries> kept;
  for (TStoredSeries& series : history) {
    Compare::TResult result = CompareInput(store, series);
    bool same = result.Measures.size() == newest.Measures.size();
    for (std::size_t i = 0; same && i < result.Measures.size(); ++i)
      same = result.Measures[i].Name == newest.Measures[i].Name;
    if (!same) continue;
    for (std::size_t i = 0; i < result.Measures.size(); ++i) {
      auto& into = base.Measures[i].Ms;
      into.insert(into.end(), result.Measures[i].Ms.begin(), result.Measures[i].Ms.end());
    }
    base.SeriesRuns.push_back(result.Measures.back().Ms.size());
    base.Program = result.Program;
    base.Environment = result.Environment;
    kept.push_back(std::move(series));
  }
  history = std::move(kept);
  if (!history.empty()) {
    base.Path = "history: " + std::to_string(history.size()) + " series, " +
                StoredName(history.front()) + " to " + StoredName(history.back());
  }
  return base;
}

const char* VerdictName(TCheckVerdict verdict) {
  switch (verdict) {
    case TCheckVerdict::TooLittleHistory:
      return "too little history";
    case TCheckVerdict::NotValid:
      return "not valid";
    case TCheckVerdict::Regression:
      return "regression";
    case TCheckVerdict::Passed:
      break;
  }
  return "passed";
}

std::string Percent(double value) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(1);
  text << (value >= 0 ? "+" : "") << value << " %";
  return text.str();
}

// One report: what is checked against what, compare's tables of the two
// under this heading (not compare's own), and the verdict last.
void PrintCheckText(std::ostream& out, const TCheckResult& check) {
  const TSeriesSummary& s = check.Newest.Summary;
  std::ostringstream heading;
  heading << "kolmira-bench history check: the newest series"
          << (check.Report ? " (B) against the history (A)" : " against the history")
          << " of its machine key\n  newest: " << App::Printable(StoredName(check.Newest)) << ", "
          << App::Printable(check.Newest.TimeUtc) << ", machine key "
          << App::Printable(s.MachineKey.value_or("-")) << '\n';
  if (check.Verdict == TCheckVerdict::NotValid) {
    heading << "  not valid:";
    for (const auto& reason : s.InvalidReasons) {
      heading << ' '
              << App::Printable(reason.is_string() ? reason.get<std::string>() : reason.dump());
    }
    heading << '\n';
  } else {
    heading << "  history: " << check.History.size() << " valid series of this machine key";
    if (check.Step && check.StepSeries) {
      heading << " since the step at " << App::Printable(StoredName(*check.StepSeries)) << " ("
              << Percent(check.Step->ChangePercent) << ")";
    }
    if (check.Report) heading << ",\n  pooled as one base whose blocks are whole series";
    heading << '\n';
  }
  if (check.Report) {
    Compare::PrintText(out, *check.Report, heading.str());
  } else {
    out << heading.str();
  }
  out << (check.Report ? "\n" : "") << "check: " << VerdictName(check.Verdict);
  if (check.Verdict == TCheckVerdict::TooLittleHistory)
    out << " (" << kMinHistory << " series needed, nothing compared)";
  out << '\n';
}

void PrintCheckJson(std::ostream& out, const std::string& path, const TCheckResult& check) {
  nlohmann::json history = nlohmann::json::array();
  for (const TStoredSeries& series : check.History) history.push_back(series.Id);
  nlohmann::json document{
      {"store", path},        {"newest", SeriesJson(check.Newest)},    {"history", history},
      {"step", nullptr},      {"verdict", VerdictName(check.Verdict)}, {"exit", check.Exit},
      {"comparison", nullptr}};
  if (check.Step && check.StepSeries) {
    document["step"] = {{"series", check.StepSeries->Id},
                        {"before", check.Step->Before},
                        {"after", check.Step->After},
                        {"change_percent", check.Step->ChangePercent}};
  }
  if (check.Report) {
    std::ostringstream text;
    Compare::PrintJson(text, *check.Report);
    document["comparison"] = nlohmann::json::parse(text.str());
  }
  out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace

TCheckResult CheckNewest(TStore& store, const Compare::TSettings& settings) {
  TFilter newestOnly;
  newestOnly.Limit = 1;
  const std::vector<TStoredSeries> newest = store.List(newestOnly);
  if (newest.empty()) throw EStoreError("has no series to check");
  TCheckResult check;
  check.Newest = newest.front();
  if (!check.Newest.Summary.Valid.value_or(true)) {
    check.Verdict = TCheckVerdict::NotValid;
    check.Exit = App::kExitNotValid;
    return check;
  }
  FindHistory(store, check);
  if (check.History.size() < kMinHistory) {
    check.Verdict = TCheckVerdict::TooLittleHistory;
    return check;
  }
  Compare::TResult next = CompareInput(store, check.Newest);
  Compare::TResult base = Pooled(store, check.History, next);
  if (check.History.size() < kMinHistory) {
    check.Verdict = TCheckVerdict::TooLittleHistory;
    return check;
  }
  std::vector<Compare::TResult> results;
  results.push_back(std::move(base));
  results.push_back(std::move(next));
  check.Report = Compare::CompareAll(std::move(results), settings);
  if (check.Report->SlowerBeyondThreshold()) {
    check.Verdict = TCheckVerdict::Regression;
    check.Exit = App::kExitSlower;
  }
  return check;
}

int Check(TStore& store, const TCheckCommand& command, std::ostream& out) {
  const TCheckResult check = CheckNewest(store, command.Settings);
  if (command.Json) {
    PrintCheckJson(out, store.Name(), check);
  } else {
    PrintCheckText(out, check);
  }
  return check.Exit;
}

}  // namespace History
