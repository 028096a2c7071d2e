/*
 * Prints one TReport as text for people or as a JSON object for scripts. The text takes its run
 * table and its summary from the same column list, while the JSON names its fields itself; both
 * work out their statistics from the runs through StatsOf at the moment of printing. Times are
 * microseconds in the records and in the JSON, and the text divides them into milliseconds.
 * Optional parts, such as the environment, precision and noise, leave no trace when the report
 * lacks them.
 */
#include "app/runner/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/io/Printable.h"
#include "app/runner/NoiseReport.h"

namespace Runner {
namespace {

using TField = std::function<double(const TRunRecord&)>;

// A figure of a run as the text shows it: Value must return it already in Unit, since Figure just
// appends the unit.
struct TColumn {
  const char* Name;
  const char* Unit;
  TField Value;
  int Decimals;
};

// The timed phases stand first in kRunPhases, so one index serves both this table and a record's
// PhaseUs.
const char* PhaseName(std::size_t timedPhase) { return Unit1::kRunPhases[timedPhase].Name; }

// The order here is the order of the table's columns and of the summary's rows, so a column added
// here appears in both.
std::vector<TColumn> Columns() {
  std::vector<TColumn> columns{
      {"score", "pts", [](const TRunRecord& r) { return double(r.Score); }, 0},
      {"precise", "pts", [](const TRunRecord& r) { return PreciseScore(double(r.ElapsedUs)); }, 0},
      {"ticks", "ms", [](const TRunRecord& r) { return double(r.ElapsedTicks); }, 0},
      {"elapsed", "ms", [](const TRunRecord& r) { return r.ElapsedUs / 1000.0; }, 3},
  };
  for (std::size_t i = 0; i < kPhaseCount; ++i) {
    // The index is captured by value because the function is called long after the loop has ended.
    // 1234567 us becomes 1234.567 ms.
    columns.push_back(
        {PhaseName(i), "ms", [i](const TRunRecord& r) { return r.PhaseUs[i] / 1000.0; }, 3});
  }
  return columns;
}

// 12.3456 with unit ms and 3 decimals gives "12.346 ms"; an empty unit leaves no trailing space.
std::string Figure(double value, const TColumn& column) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f%s%s", column.Decimals, value, *column.Unit ? " " : "",
                column.Unit);
  return text;
}

constexpr std::size_t kWidth = 13;

// Aligns to the right by padding on the left. A text longer than the width is kept whole and
// shifts the rest of its row. The comparison comes before the subtraction because the sizes are
// unsigned and would wrap around.
std::string Cell(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// Takes every run in order, including those marked not valid, so they count in the medians and
// spreads too.
std::vector<double> ValuesOf(const TReport& report, const TField& field) {
  std::vector<double> values;
  for (const TRunRecord& run : report.Runs) values.push_back(field(run));
  return values;
}

// Three decimals: the microsecond clock tells no more.
double Rounded(double value) { return std::round(value * 1000) / 1000; }

// The figures keep the unit of the values that went in, and are not rounded.
nlohmann::json StatsJson(const TStats& s) {
  return {{"median", s.Median},
          {"min", s.Min},
          {"max", s.Max},
          {"spread", s.Spread},
          {"spread_percent", s.SpreadPercent}};
}

// One row per run; an invalid run is marked at the row's end.
void PrintTable(std::ostream& out, const TReport& report) {
  const auto columns = Columns();
  out << '\n' << Cell("run", 5);
  for (const TColumn& column : columns) out << Cell(column.Name, kWidth);
  out << '\n';
  for (std::size_t i = 0; i < report.Runs.size(); ++i) {
    out << Cell(std::to_string(i + 1), 5);
    for (const TColumn& column : columns)
      out << Cell(Figure(column.Value(report.Runs[i]), column), kWidth);
    out << (report.Runs[i].InvalidReasons.empty() ? "" : "  not valid") << '\n';
  }
}

void PrintSummary(std::ostream& out, const TReport& report) {
  out << '\n' << Cell("", 12);
  for (const char* heading : {"median", "min", "max", "spread"}) out << Cell(heading, kWidth);
  out << Cell("spread", 9) << '\n';
  for (const TColumn& column : Columns()) {
    // The tick count gets a column in the table but no row here. The name is made a std::string so
    // that its text is compared and not its address.
    if (std::string(column.Name) == "ticks") continue;
    const TStats s = StatsOf(ValuesOf(report, column.Value));
    out << Cell(column.Name, 12);
    for (double v : {s.Median, s.Min, s.Max, s.Spread}) out << Cell(Figure(v, column), kWidth);
    char percent[32];
    std::snprintf(percent, sizeof percent, "%.1f %%", s.SpreadPercent);
    out << Cell(percent, 9) << '\n';
  }
}

void PrintEnvironment(std::ostream& out, const TEnvironment& e) {
  const auto line = [&out](const char* name, const std::string& value) {
    // A name may have at most 16 characters, or the unsigned padding count would wrap around;
    // "window manager" has 14 and gets two spaces.
    out << "  " << name << std::string(16 - std::string(name).size(), ' ') << App::Printable(value)
        << '\n';
  };
  line("X server", e.ServerVendor + " " + std::to_string(e.ServerRelease));
  line("screen", std::to_string(e.ScreenWidth) + " x " + std::to_string(e.ScreenHeight) +
                     ", depth " + std::to_string(e.Depth));
  line("window manager", e.WindowManager.empty() ? "none" : e.WindowManager);
  line("font",
       e.FontFamily + " (" + e.FontFile + ") at " + std::to_string(e.PixelsPerInch) + " ppi");
  line("CPU", e.CpuModel + " x " + std::to_string(e.CpuCount));
  line("kernel", e.Kernel);
  line("time", e.TimeUtc);
}

void PrintHeader(std::ostream& out, const TReport& report) {
  out << report.Program << (report.Version.empty() ? "" : " " + report.Version) << " on display "
      << App::Printable(report.Display) << ": " << report.Runs.size() << " runs after "
      << report.WarmupRuns << " warm-up"
      << (report.Precision && report.Precision->WarmupAutomatic ? " (until the times settled)" : "")
      << '\n';
  if (report.Environment) PrintEnvironment(out, *report.Environment);
}

// No window manager is written as null where the text says "none"; ReportReader turns the null
// back into an empty name.
nlohmann::json EnvironmentJson(const TEnvironment& e) {
  return {{"x_server", {{"vendor", e.ServerVendor}, {"release", e.ServerRelease}}},
          {"screen", {{"width", e.ScreenWidth}, {"height", e.ScreenHeight}, {"depth", e.Depth}}},
          {"window_manager",
           e.WindowManager.empty() ? nlohmann::json(nullptr) : nlohmann::json(e.WindowManager)},
          {"pixels_per_inch", e.PixelsPerInch},
          {"font", {{"family", e.FontFamily}, {"file", e.FontFile}}},
          {"cpu", {{"model", e.CpuModel}, {"count", e.CpuCount}}},
          {"kernel", e.Kernel},
          {"time_utc", e.TimeUtc}};
}

nlohmann::json RunJson(std::size_t number, const TRunRecord& r, bool validityChecked) {
  nlohmann::json phases;
  for (std::size_t p = 0; p < kPhaseCount; ++p) phases[PhaseName(p)] = r.PhaseUs[p];
  nlohmann::json run{{"run", number},
                     {"score", r.Score},
                     {"precise_score", Rounded(PreciseScore(double(r.ElapsedUs)))},
                     {"elapsed_ticks_ms", r.ElapsedTicks},
                     {"elapsed_us", r.ElapsedUs},
                     {"phases_us", phases}};
  // Unchecked runs get neither key, since an empty reason list alone would read as valid.
  if (validityChecked) {
    run["valid"] = r.InvalidReasons.empty();
    run["invalid_reasons"] = r.InvalidReasons;
  }
  return run;
}

// Holds the same statistics as the text's summary, but with elapsed and phase times in
// microseconds.
nlohmann::json SummaryJson(const TReport& report) {
  nlohmann::json phases;
  for (std::size_t p = 0; p < kPhaseCount; ++p) {
    phases[PhaseName(p)] = StatsJson(
        StatsOf(ValuesOf(report, [p](const TRunRecord& r) { return double(r.PhaseUs[p]); })));
  }
  return {
      {"score",
       StatsJson(StatsOf(ValuesOf(report, [](const TRunRecord& r) { return double(r.Score); })))},
      {"precise_score",
       StatsJson(StatsOf(ValuesOf(
           report, [](const TRunRecord& r) { return PreciseScore(double(r.ElapsedUs)); })))},
      {"elapsed_us", StatsJson(StatsOf(ValuesOf(
                         report, [](const TRunRecord& r) { return double(r.ElapsedUs); })))},
      {"phases_us", phases}};
}

}  // namespace

// Takes its own copy because it sorts. For 4, 1, 3, 2 the median is (2 + 3) / 2 = 2.5, the spread
// 3 and its percentage 120. No values give all zeros.
TStats StatsOf(std::vector<double> values) {
  TStats stats;
  if (values.empty()) return stats;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  stats.Median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  stats.Min = values.front();
  stats.Max = values.back();
  stats.Spread = stats.Max - stats.Min;
  // A median of zero would make this a division by zero, so the percentage is then given as 0.
  stats.SpreadPercent = stats.Median != 0 ? stats.Spread / stats.Median * 100 : 0;
  return stats;
}

// With an even number of runs the median can fall on a half: 100 and 101 give 100.5, reported as
// 100.
std::int64_t MedianScore(const TReport& report) {
  return static_cast<std::int64_t>(
      StatsOf(ValuesOf(report, [](const TRunRecord& r) { return double(r.Score); })).Median);
}

// Each run is scored first and the median taken after, so this equals the median in the summary's
// "precise" row.
double MedianPreciseScore(const TReport& report) {
  return StatsOf(ValuesOf(report,
                          [](const TRunRecord& r) { return PreciseScore(double(r.ElapsedUs)); }))
      .Median;
}

void PrintText(std::ostream& out, const TReport& report) {
  PrintHeader(out, report);
  PrintTable(out, report);
  PrintSummary(out, report);
  if (report.Precision) PrintPrecision(out, *report.Precision);
  if (report.Noise) PrintNoise(out, *report.Noise);
  out << '\n';
  // The warning and the reasons against the series come after the tables, close to the score they
  // qualify, and the score stays the last line.
  if (report.Noise && !report.Noise->Warning.empty()) {
    out << "Warning: " << report.Noise->Warning << '\n';
  }
  if (report.Precision) PrintPreciseScore(out, *report.Precision, MedianPreciseScore(report));
  for (const std::string& reason : report.InvalidReasons) out << "Not valid: " << reason << '\n';
  out << "Kolmira score: " << MedianScore(report) << '\n';
}

void PrintJson(std::ostream& out, const TReport& report) {
  // A default json value is null; starting from an array makes a report without runs print []
  // instead.
  nlohmann::json runs = nlohmann::json::array();
  for (std::size_t i = 0; i < report.Runs.size(); ++i) {
    runs.push_back(RunJson(i + 1, report.Runs[i], report.ValidityChecked));
  }
  // The default nlohmann object sorts its keys, so the order of the assignments below does not
  // show in the output.
  nlohmann::json document{{"program", report.Program}};
  if (!report.Version.empty()) document["version"] = report.Version;
  document["display"] = report.Display;
  document["warmup_runs"] = report.WarmupRuns;
  if (report.Precision) document["warmup_automatic"] = report.Precision->WarmupAutomatic;
  if (report.ValidityChecked) {
    document["valid"] = report.InvalidReasons.empty();
    document["invalid_reasons"] = report.InvalidReasons;
  }
  if (report.Environment) document["environment"] = EnvironmentJson(*report.Environment);
  document["runs"] = runs;
  document["summary"] = SummaryJson(report);
  if (report.Precision) {
    document["precision"] = PrecisionJson(*report.Precision, MedianPreciseScore(report));
  }
  if (report.Noise) document["noise"] = NoiseJson(*report.Noise);
  // Text from the X server (the window manager's name) need not be UTF-8;
  // a byte that is not becomes U+FFFD rather than losing the report.
  out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace Runner
