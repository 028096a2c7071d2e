/*
 * Writes a report of timed runs either as an aligned table closed by a median line, or as one
 * indented JSON object with the runs and their summary. Both printers pick one number per run with
 * a Field, collect them through ValuesOf and reduce them in StatsOf. The text turns microseconds
 * into milliseconds and summarises only score and elapsed time; the JSON keeps microseconds and
 * adds statistics for each phase.
 */
#include "FloorReport.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

namespace Floor {
namespace {

struct Stats {
  double Median = 0;
  double Min = 0;
  double Max = 0;
  double Spread = 0;
  double SpreadPercent = 0;
};

// The runner's statistics: the median of an even count is the mean of the
// middle two; the spread is max - min, and as a percentage of the median.
Stats StatsOf(std::vector<double> values) {
  Stats stats;
  // Without values the statistics stay zero; front() and back() need at least one element, and n /
  // 2 - 1 would wrap around.
  if (values.empty()) return stats;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // Sorted 10, 20, 30, 40 gives (20 + 30) / 2 = 25; three values give the one at index 1.
  stats.Median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  stats.Min = values.front();
  stats.Max = values.back();
  stats.Spread = stats.Max - stats.Min;
  // Min 190, median 200 and max 210 give a spread of 20, or 10 %. A zero median would divide by
  // zero, and JSON has no number for the result.
  stats.SpreadPercent = stats.Median != 0 ? stats.Spread / stats.Median * 100 : 0;
  return stats;
}

using Field = std::function<double(const RunRecord&)>;

std::vector<double> ValuesOf(const Report& report, const Field& field) {
  std::vector<double> values;
  for (const RunRecord& run : report.Runs) values.push_back(field(run));
  return values;
}

nlohmann::json StatsJson(const Stats& s) {
  return {{"median", s.Median},
          {"min", s.Min},
          {"max", s.Max},
          {"spread", s.Spread},
          {"spread_percent", s.SpreadPercent}};
}

// Captures p by value, because the returned function outlives this call. The index goes to PhaseUs
// unchecked, so it must be below kPhaseCount.
Field Phase(std::size_t p) {
  return [p](const RunRecord& r) { return double(r.PhaseUs[p]); };
}

}  // namespace

void PrintText(std::ostream& out, const Report& report) {
  out << "Kolmira floor (raw Xlib) on display " << report.Display << ": " << report.Runs.size()
      << " runs after " << report.WarmupRuns << " warm-up\n\n";
  char line[256];
  // The widths must match the rows below: "%5u ms" fills the 8 columns of ticks, "%9.3f ms" the 12
  // of a time.
  std::snprintf(line, sizeof line, "%5s %12s %8s %12s", "run", "score", "ticks", "elapsed");
  out << line;
  for (const char* name : kPhaseNames) {
    std::snprintf(line, sizeof line, " %12s", name);
    out << line;
  }
  out << '\n';
  for (std::size_t i = 0; i < report.Runs.size(); ++i) {
    const RunRecord& r = report.Runs[i];
    std::snprintf(line, sizeof line, "%5zu %12d %5u ms %9.3f ms", i + 1, r.Score, r.ElapsedTicks,
                  r.ElapsedUs / 1000.0);
    out << line;
    for (std::int64_t us : r.PhaseUs) {
      std::snprintf(line, sizeof line, " %9.3f ms", us / 1000.0);
      out << line;
    }
    out << '\n';
  }
  const Stats score = StatsOf(ValuesOf(report, [](const RunRecord& r) { return r.Score; }));
  const Stats elapsed =
      StatsOf(ValuesOf(report, [](const RunRecord& r) { return double(r.ElapsedUs); }));
  std::snprintf(line, sizeof line, "\nmedian score %.0f (%.1f %% spread), elapsed %.3f ms\n",
                score.Median, score.SpreadPercent, elapsed.Median / 1000.0);
  out << line;
}

void PrintJson(std::ostream& out, const Report& report) {
  // Made an array explicitly, so a report without runs prints [] and not null.
  nlohmann::json runs = nlohmann::json::array();
  for (std::size_t i = 0; i < report.Runs.size(); ++i) {
    const RunRecord& r = report.Runs[i];
    nlohmann::json phases;
    for (std::size_t p = 0; p < kPhaseCount; ++p) phases[kPhaseNames[p]] = r.PhaseUs[p];
    runs.push_back({{"run", i + 1},
                    {"score", r.Score},
                    {"elapsed_ticks_ms", r.ElapsedTicks},
                    {"elapsed_us", r.ElapsedUs},
                    {"phases_us", phases}});
  }
  nlohmann::json phases;
  for (std::size_t p = 0; p < kPhaseCount; ++p) {
    phases[kPhaseNames[p]] = StatsJson(StatsOf(ValuesOf(report, Phase(p))));
  }
  // A braced list whose elements are all pairs led by a string becomes a JSON object. Its keys
  // come out sorted by name, not in the order written here.
  const nlohmann::json document{
      {"program", "kolmira-floor"},
      {"display", report.Display},
      {"warmup_runs", report.WarmupRuns},
      {"runs", runs},
      {"summary",
       {{"score",
         StatsJson(StatsOf(ValuesOf(report, [](const RunRecord& r) { return double(r.Score); })))},
        {"elapsed_us", StatsJson(StatsOf(ValuesOf(
                           report, [](const RunRecord& r) { return double(r.ElapsedUs); })))},
        {"phases_us", phases}}}};
  out << document.dump(2) << '\n';
}

}  // namespace Floor
