/*
 * Judges one stored series against the level of its machine and setup, then prints the outcome as
 * text or JSON. CheckSeries fills a TCheckResult step by step and may return early, so Baseline,
 * Report and Explanation are each present only if that step was reached. The printers test for
 * each of them and judge nothing themselves. Check ties the two together and returns the exit
 * status that the result carries.
 */
#include "app/history/HistoryCheck.h"

#include <iomanip>
#include <sstream>

#include "app/ExitStatus.h"
#include "app/compare/JsonReport.h"
#include "app/compare/TextReport.h"
#include "app/history/HistoryCompare.h"
#include "app/history/HistoryViews.h"
#include "app/io/Printable.h"

namespace History {

namespace Compare = Runner::Compare;
using nlohmann::json;

namespace {

// Both the text and the JSON output use these words, so changing one changes what scripts read.
// There is no default label, which lets a compiler that checks enum switches point out a verdict
// added later.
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

std::string Name(const TStoredSeries& series) { return App::Printable(StoredName(series)); }

// Ids 3 and 7 give "#3, #7"; an empty list gives an empty string.
std::string Ids(const std::vector<TStoredSeries>& series) {
  std::string text;
  for (const TStoredSeries& s : series) text += (text.empty() ? "#" : ", #") + std::to_string(s.Id);
  return text;
}

// Says which series form the level, where that level begins and what was left out of it. It is
// also printed for a level too short to compare, even an empty one, whose first and last series
// must then not be touched.
std::string LevelLine(const TBaseline& b) {
  std::ostringstream line;
  line << "  level: " << b.Level.size() << " valid series of this machine and setup";
  if (!b.Level.empty())
    line << ", " << Name(b.Level.front().Series) << " to " << Name(b.Level.back().Series);
  if (b.Accepted) {
    line << ", in the level accepted at #" << b.Accepted->SeriesId << " on "
         << App::Printable(b.Accepted->DecidedUtc);
    if (!b.Accepted->Reason.empty()) line << " (\"" << App::Printable(b.Accepted->Reason) << "\")";
  } else {
    line << ", no level accepted: from the first series";
  }
  line << '\n';
  // The line is begun only if at least one of the clauses below will be written; the step back
  // over the last semicolon relies on that.
  if (b.Excluded > 0 || !b.Regressions.empty() || b.Unusable > 0) {
    line << "  left out:";
    if (b.Excluded > 0) line << ' ' << b.Excluded << " excluded;";
    if (!b.Regressions.empty())
      line << ' ' << b.Regressions.size() << " slower than the level (" << Ids(b.Regressions)
           << ");";
    if (b.Unusable > 0) line << ' ' << b.Unusable << " not valid or not comparable;";
    // Moves the write position back by one, so that the newline overwrites the last semicolon. Two
    // excluded and one unusable series give "left out: 2 excluded; 1 not valid or not comparable".
    line.seekp(-1, std::ios::cur);
    line << '\n';
  }
  return line.str();
}

// The A and B letters and the line on pooling appear only with a report, as only then were two
// sides compared.
std::string Heading(const TCheckResult& check) {
  const TSeriesSummary& s = check.Series.Summary;
  std::ostringstream heading;
  heading << "kolmira-bench history check: " << Name(check.Series)
          << (check.Report ? " (B) against the level (A)" : "")
          << " of its machine and setup\n  series: " << Name(check.Series) << ", "
          << App::Printable(check.Series.TimeUtc) << ", machine key "
          << App::Printable(s.MachineKey.value_or("-")) << ", setup key "
          << App::Printable(s.SetupKey.value_or("-")) << '\n';
  // A series that is not valid is never given a baseline, so its reasons take the place of the
  // level line. A reason that is a JSON string is printed without quotes, any other value as JSON.
  if (check.Verdict == TCheckVerdict::NotValid) {
    heading << "  not valid:";
    for (const auto& reason : s.InvalidReasons) {
      heading << ' '
              << App::Printable(reason.is_string() ? reason.get<std::string>() : reason.dump());
    }
    heading << '\n';
  } else if (check.Baseline) {
    heading << LevelLine(*check.Baseline);
    if (check.Report) heading << "  pooled as one base whose blocks are whole series\n";
  }
  return heading.str();
}

// What to do about a regression: where the new level would start.
std::string OpenLine(const TCheckResult& check) {
  // Only for a regression: the baseline is read without a test, and CheckSeries sets that verdict
  // only after finding one.
  const std::vector<TStoredSeries>& open = check.Baseline->Open;
  // Open does not count the judged series, hence the + 1 below. With 41 and 42 open and 43 judged,
  // the line names 41, counts 3 series and suggests `history accept 41`. With none open, the
  // judged series itself is the start and the count is 1.
  const TStoredSeries& first = open.empty() ? check.Series : open.front();
  return "  slower since " + Name(first) + " (" + std::to_string(open.size() + 1) +
         " series); `history accept " + std::to_string(first.Id) +
         " --reason TEXT` takes the new level, `history exclude ID --reason TEXT` drops a bad "
         "series\n";
}

void PrintCheckText(std::ostream& out, const TCheckResult& check) {
  if (check.Report) {
    // Compare's own text report prints the heading, so it is written separately only if there is
    // no report.
    Compare::PrintText(out, *check.Report, Heading(check));
    out << '\n';
  } else {
    out << Heading(check);
  }
  out << "check: " << VerdictName(check.Verdict);
  if (check.Report) {
    // CheckSeries compares just two results, so the first comparison is the one wanted; its last
    // measure is the total.
    const Compare::TMeasureComparison& total = check.Report->Comparisons.front().Measures.back();
    // A negative number brings its own sign; the plus is added for zero and above.
    out << " (" << (total.ChangePercent() >= 0 ? "+" : "") << std::fixed << std::setprecision(1)
        << total.ChangePercent() << " % in total)";
  }
  if (check.Verdict == TCheckVerdict::TooLittleHistory)
    out << " (a level of " << kMinHistory << " series needed, nothing compared)";
  out << '\n';
  if (check.Explanation)
    for (const std::string& line : ExplanationLines(*check.Explanation)) out << line << '\n';
  if (check.Verdict == TCheckVerdict::Regression) out << OpenLine(check);
}

// Starts as an array, so that no series gives [] and not null.
json IdsJson(const std::vector<TStoredSeries>& series) {
  json ids = json::array();
  for (const TStoredSeries& s : series) ids.push_back(s.Id);
  return ids;
}

// Null says that nothing was recorded, which a reader must be able to tell from a measured 0.
json OptionalJson(const std::optional<double>& value) {
  return value ? json(*value) : json(nullptr);
}

json ConditionsJson(const TConditions& c) {
  return {{"load", OptionalJson(c.Load)},
          {"other_processes_cpu_percent", OptionalJson(c.OthersPercent)},
          {"variation_percent", OptionalJson(c.VariationPercent)}};
}

// Phases, CPU times and versions are always arrays, empty if nothing moved. The keys with "series"
// hold the judged series' side, those with "level" the side it is judged against.
json ExplanationJson(const TExplanation& e) {
  json phases = json::array();
  for (const TPhaseMove& p : e.Phases)
    phases.push_back({{"phase", p.Name},
                      {"change_percent", p.ChangePercent},
                      {"verdict", Compare::VerdictText(p.Verdict)}});
  json cpu = json::array();
  for (const TCpuMove& m : e.Cpu)
    cpu.push_back({{"whose", m.Whose},
                   {"level_ms", OptionalJson(m.LevelMs)},
                   {"series_ms", OptionalJson(m.TargetMs)}});
  json events = json::array();
  for (const TVersionEvent& v : e.Events)
    events.push_back(
        {{"series", v.At.Id}, {"field", v.Field}, {"before", v.Before}, {"after", v.After}});
  return {{"phases", phases},
          {"cpu", cpu},
          {"versions", events},
          {"level_conditions", ConditionsJson(e.Level)},
          {"series_conditions", ConditionsJson(e.Target)},
          {"busier_machine", e.BusierMachine}};
}

// Level, regressions and open series are listed by id, while excluded and unusable ones are only
// counted. "accepted" is null if no level was accepted.
json BaselineJson(const TBaseline& b) {
  json level = json::array();
  for (const TLevelSeries& s : b.Level) level.push_back(s.Series.Id);
  json accepted = nullptr;
  if (b.Accepted) {
    accepted = {{"series", b.Accepted->SeriesId},
                {"reason", b.Accepted->Reason},
                {"decided_utc", b.Accepted->DecidedUtc}};
  }
  return {
      {"level", level},          {"accepted", accepted},   {"regressions", IdsJson(b.Regressions)},
      {"open", IdsJson(b.Open)}, {"excluded", b.Excluded}, {"unusable", b.Unusable}};
}

void PrintCheckJson(std::ostream& out, const std::string& path, const TCheckResult& check) {
  // Every key is written whatever the verdict, with null for a step that CheckSeries did not
  // reach, so scripts can rely on the same shape.
  json document{{"store", path},
                {"series", SeriesJson(check.Series)},
                {"baseline", check.Baseline ? BaselineJson(*check.Baseline) : json(nullptr)},
                {"verdict", VerdictName(check.Verdict)},
                {"exit", check.Exit},
                {"explanation", check.Explanation ? ExplanationJson(*check.Explanation) : json()},
                {"comparison", nullptr}};
  if (check.Report) {
    // Compare writes its JSON to a stream. Parsing that text back nests the report as an object,
    // with the same content as compare's own output; put in as it is, it would be one long string.
    std::ostringstream text;
    Compare::PrintJson(text, *check.Report);
    document["comparison"] = json::parse(text.str());
  }
  out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace

// Each early return leaves the later parts of the result empty, and Exit keeps its initial value
// unless the series is not valid or slower beyond the threshold.
TCheckResult CheckSeries(TStore& store, const TCheckTarget& target,
                         const Compare::TSettings& settings) {
  TCheckResult check;
  check.Series = FindTarget(store, target);
  // A series that was never judged counts as valid.
  if (!check.Series.Summary.Valid.value_or(true)) {
    check.Verdict = TCheckVerdict::NotValid;
    check.Exit = App::kExitNotValid;
    return check;
  }
  check.Baseline = FindBaseline(store, check.Series, target.Label, settings);
  // The baseline stays in the result, so the output can still show how much history there is and
  // what was left out.
  if (check.Baseline->Level.size() < kMinHistory) {
    check.Verdict = TCheckVerdict::TooLittleHistory;
    return check;
  }
  std::vector<Compare::TResult> results;
  // Order matters: the pooled level goes first as the base A, the judged series second as B.
  // Swapped, a slower build would look like a faster one.
  results.push_back(Pooled(check.Baseline->Level));
  // Copied, not moved: Explain and the printers still read the baseline afterwards.
  results.push_back(check.Baseline->Target.Result);
  check.Report = Compare::CompareAll(std::move(results), settings);
  // Needs the finished report, as it takes the phases that moved from the comparison. It runs for
  // a passed check too.
  check.Explanation = Explain(store, *check.Baseline, check.Report->Comparisons.front());
  if (check.Report->SlowerBeyondThreshold()) {
    check.Verdict = TCheckVerdict::Regression;
    check.Exit = App::kExitSlower;
  }
  return check;
}

int Check(TStore& store, const TCheckCommand& command, std::ostream& out) {
  // The check is complete before anything is printed, so an exception from it leaves no partial
  // output.
  const TCheckResult check = CheckSeries(store, command.Target, command.Settings);
  if (command.Json) {
    PrintCheckJson(out, store.Name(), check);
  } else {
    PrintCheckText(out, check);
  }
  return check.Exit;
}

}  // namespace History
