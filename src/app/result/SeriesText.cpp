/*
 * Prints a series as a plain text report. PrintText takes the series through the header, the table
 * of runs and the summary, then through the sections the series has data for, and closes with the
 * warnings and the score. The table of runs and the summary both draw on Figures(), a list of
 * names, units and accessors, so a figure added there turns up in both. The functions keep no
 * state and write to the stream they are given, and those outside the unnamed namespace also print
 * their part alone.
 */
#include "app/result/SeriesText.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>

#include "app/io/Printable.h"
#include "app/result/TextTable.h"

namespace Model {
namespace {

std::string Fixed(double value, int decimals, const char* suffix = "") {
  char text[64];
  // snprintf cuts off what does not fit the buffer, so the suffix has to be short.
  std::snprintf(text, sizeof text, "%.*f%s", decimals, value, suffix);
  return text;
}

std::string Percent(double value) { return Fixed(value, 1, " %"); }

std::string SignedPercent(double value) {
  char text[32];
  // The plus flag prints a sign for growth too: 1.5 gives "+1.5 %".
  std::snprintf(text, sizeof text, "%+.1f %%", value);
  return text;
}

void Line(std::ostream& out, const std::string& name, const std::string& value) {
  // Values start 16 characters after the indent: "load average" has 12, so 4 spaces follow. A
  // longer name gets one space, which keeps the subtraction from wrapping below zero.
  out << "  " << name << std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') << value << '\n';
}

// Why the series ended, after its runs and time.
std::string Ending(const TPrecision& p) {
  // Has to come first: a series that ended on its number of runs may have no goal, and the next
  // line dereferences it.
  if (p.Stop == TStop::Runs) return "the runs asked for (--runs)";
  const std::string goal = "the goal of ±" + Fixed(*p.GoalPercent, 1, " %");
  switch (p.Stop) {
    case TStop::Precision:
      return "stopped on precision: within " + goal;
    case TStop::Time:
      // A stop on time needs MaxSeconds to be set, as it is read without a test.
      return "stopped on time (" + Fixed(*p.MaxSeconds, 0, " s") + "): " + goal +
             " was not reached";
    // What is left is the limit on the number of runs, since TStop::Runs has returned above.
    default:
      return "stopped at " + std::to_string(kMaxRuns) + " runs: " + goal + " was not reached";
  }
}

// "1.20 before, 3.40 after"; the 1-minute averages.
std::string Loads(const TNoise& noise) {
  const auto one = [](const std::optional<TLoadAverage>& load) {
    return load ? Fixed(load->One, 2) : std::string(kUnknown);
  };
  return one(noise.LoadBefore) + " before, " + one(noise.LoadAfter) + " after (1 minute, " +
         std::to_string(noise.CpuCount) + " CPUs)";
}

// The share is of all CPUs together: 25 % on 8 CPUs prints as 2.0 of 8 CPUs busy. The text in over
// is put in right after "CPU time", so it brings its own leading space or is empty.
std::string Others(const TNoise& noise, const char* over) {
  if (!noise.OthersPercent) return kUnknown;
  return Percent(*noise.OthersPercent) + " of the CPU time" + over + " (" +
         Fixed(*noise.OthersPercent / 100 * static_cast<double>(noise.CpuCount), 1) + " of " +
         std::to_string(noise.CpuCount) + " CPUs busy)";
}

using TField = std::function<double(const TRunRecord&)>;

// A figure of a run, as the tables print it.
struct TFigure {
  const char* Name;
  // Must not be null, as Shown looks at its first character; an empty unit also drops the space
  // before it.
  const char* Unit;
  // Gives the value already in the unit above, so the accessors for times divide microseconds by
  // 1000.
  TField Value;
  int Decimals;
};

const char* PhaseName(std::size_t timedPhase) { return Unit1::kRunPhases[timedPhase].Name; }

// Times have three decimals because they are microseconds shown as milliseconds: 1234567 us prints
// as 1234.567 ms, with nothing rounded away.
std::vector<TFigure> Figures() {
  std::vector<TFigure> figures{
      {"score", "pts", [](const TRunRecord& r) { return double(r.Score); }, 0},
      {"precise", "pts", [](const TRunRecord& r) { return PreciseScore(double(r.ElapsedUs)); }, 0},
      {"ticks", "ms", [](const TRunRecord& r) { return double(r.ElapsedTicks); }, 0},
      {"elapsed", "ms", [](const TRunRecord& r) { return r.ElapsedUs / 1000.0; }, 3},
  };
  for (std::size_t i = 0; i < kPhaseCount; ++i) {
    // The index is captured by value, since the accessor is called long after the loop has ended.
    figures.push_back(
        {PhaseName(i), "ms", [i](const TRunRecord& r) { return r.Phases[i].Us / 1000.0; }, 3});
  }
  return figures;
}

std::string Shown(double value, const TFigure& figure) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f%s%s", figure.Decimals, value, *figure.Unit ? " " : "",
                figure.Unit);
  return text;
}

// The columns of figures are this wide at least, so that series line up.
constexpr std::size_t kWidth = 13;

std::vector<double> ValuesOf(const TSeries& series, const TField& field) {
  std::vector<double> values;
  values.reserve(series.Runs.size());
  for (const TRunRecord& run : series.Runs) values.push_back(field(run));
  return values;
}

// One row per run; an invalid run is marked at the row's end.
void PrintRuns(std::ostream& out, const TSeries& series) {
  const auto figures = Figures();
  // The columns follow the cells of a row: the run's number, one per figure, and the mark for an
  // invalid run. A change to one has to be made to the other.
  std::vector<TColumn> columns{{false, 5, ""}};
  columns.insert(columns.end(), figures.size(), TColumn{false, kWidth, ""});
  columns.push_back({true, 0, "  "});
  TTextTable table(std::move(columns));
  std::vector<std::string> header{"run"};
  for (const TFigure& figure : figures) header.emplace_back(figure.Name);
  table.Add(header);
  for (std::size_t i = 0; i < series.Runs.size(); ++i) {
    std::vector<std::string> row{std::to_string(i + 1)};
    for (const TFigure& figure : figures)
      row.push_back(Shown(figure.Value(series.Runs[i]), figure));
    // A valid run gets an empty cell, so that its row has as many cells as the others.
    row.emplace_back(series.Runs[i].InvalidReasons.empty() ? "" : "not valid");
    table.Add(std::move(row));
  }
  out << '\n';
  table.Print(out);
}

void PrintSummary(std::ostream& out, const TSeries& series) {
  std::vector<TColumn> columns{{false, 12, ""}};
  columns.insert(columns.end(), 4, TColumn{false, kWidth, ""});
  columns.push_back({false, 9, ""});
  TTextTable table(std::move(columns));
  table.Add({"", "median", "min", "max", "spread", "spread"});
  for (const TFigure& figure : Figures()) {
    // The ticks are the elapsed time by a second clock and stay in the table of runs only. They
    // are picked out by name, so renaming the figure in Figures() would bring them into the
    // summary.
    if (std::string(figure.Name) == "ticks") continue;
    const TStats s = StatsOf(ValuesOf(series, figure.Value));
    std::vector<std::string> row{figure.Name};
    // The order must match the header's; the second spread column is the percentage added after
    // the loop.
    for (double v : {s.Median, s.Min, s.Max, s.Spread}) row.push_back(Shown(v, figure));
    row.push_back(Fixed(s.SpreadPercent, 1, " %"));
    table.Add(std::move(row));
  }
  out << '\n';
  table.Print(out);
}

// An entry of the environment; a file read back may lack it.
template <typename T>
std::string Entry(const std::optional<T>& value) {
  if (!value) return "(not recorded)";
  // Only the branch that fits T is compiled; a plain if would fail for text, which std::to_string
  // does not take.
  if constexpr (std::is_same_v<T, std::string>) {
    return *value;
  } else {
    return std::to_string(*value);
  }
}

void PrintEnvironment(std::ostream& out, const TEnvironment& e) {
  // The names given below must not be longer than 16 characters, since the padding is an unsigned
  // subtraction without a test. The longest, "window manager", has 14.
  const auto line = [&out](const char* name, const std::string& value) {
    out << "  " << name << std::string(16 - std::string(name).size(), ' ') << App::Printable(value)
        << '\n';
  };
  line("X server", Entry(e.ServerVendor) + " " + Entry(e.ServerRelease));
  line("screen",
       Entry(e.ScreenWidth) + " x " + Entry(e.ScreenHeight) + ", depth " + Entry(e.Depth));
  // An empty name means that no window manager was running, while a missing one means that it was
  // not recorded.
  line("window manager",
       e.WindowManager && e.WindowManager->empty() ? "none" : Entry(e.WindowManager));
  line("font",
       Entry(e.FontFamily) + " (" + Entry(e.FontFile) + ") at " + Entry(e.PixelsPerInch) + " ppi");
  line("CPU", Entry(e.CpuModel) + " x " + Entry(e.CpuCount));
  line("kernel", Entry(e.Kernel));
  line("time", Entry(e.TimeUtc));
}

void PrintHeader(std::ostream& out, const TSeries& series) {
  out << series.Program << (series.Version.empty() ? "" : " " + series.Version) << " on display "
      << App::Printable(series.Display) << ": " << series.Runs.size() << " runs after "
      << series.WarmupRuns << " warm-up"
      << (series.Precision && series.Precision->WarmupAutomatic ? " (until the times settled)" : "")
      << '\n';
  if (series.Environment) PrintEnvironment(out, *series.Environment);
}
}  // namespace

void PrintPrecision(std::ostream& out, const TPrecision& p) {
  out << '\n';
  // Both values are tested because both are dereferenced in the other branch. The line with the
  // runs, the time and the reason for stopping follows either way.
  if (!p.IntervalUs || !p.ReachedPercent) {
    out << "Precision: not known from fewer than " << kFewestForInterval << " runs\n";
  } else {
    // The interval is held in microseconds and printed in milliseconds.
    out << "Precision: ±" << Percent(*p.ReachedPercent) << ", the 95 % interval of the median time "
        << Fixed(p.IntervalUs->Low / 1000, 3) << " .. " << Fixed(p.IntervalUs->High / 1000, 3)
        << " ms\n";
  }
  out << "  " << p.Runs << " runs in " << Fixed(p.Seconds, 1) << " s, " << Ending(p) << '\n';
}

void PrintNoise(std::ostream& out, const TNoise& noise) {
  out << "\nNoise:\n";
  Line(out, "load average", Loads(noise));
  Line(out, "CPU governor", noise.Governor);
  Line(out, "boost", noise.Boost);
  Line(out, "other processes",
       Others(noise, "") +
           (noise.ServerPid > 0
                ? ", besides ours and the X server's (pid " + std::to_string(noise.ServerPid) + ")"
                : ", besides ours (the X server's process is not known)"));
  std::string variation = noise.VariationPercent ? Percent(*noise.VariationPercent) +
                                                       " run to run (coefficient of variation)"
                                                 : std::string(kUnknown);
  // The trend is added only when it is known, and may then follow an unknown variation.
  if (noise.TrendPercent) {
    variation += ", trend " + SignedPercent(*noise.TrendPercent) +
                 " (second half's median against the first's)";
  }
  Line(out, "variation", variation);
}

void PrintVerification(std::ostream& out, const TVerification& verification) {
  out << "\nVerification (" << Fixed(verification.Ms, 0) << " ms";
  // The number of runs is mentioned only when there was more than one.
  if (verification.Runs > 1) out << " in " << verification.Runs << " runs";
  out << ", not timed, at depth " << verification.Depth << "):\n";
  for (const TVerificationPoint& point : verification.Points) {
    std::string text = point.DifferingPixels == 0
                           ? std::string("matches the reference")
                           : std::to_string(point.DifferingPixels) + " pixels differ";
    // The files are named only where there are some; an empty name stands for none.
    if (!point.Picture.empty()) text += "; picture " + point.Picture;
    if (!point.Difference.empty()) text += ", differences " + point.Difference;
    Line(out, "after " + point.After, text);
  }
}

void PrintPreciseScore(std::ostream& out, const TPrecision& p, double score) {
  out << "Precise score: " << Fixed(score, 0);
  if (p.IntervalUs) {
    // The high time gives the low score, so the ends are swapped to print the smaller score first.
    out << " (95 % interval " << Fixed(PreciseScore(p.IntervalUs->High), 0) << " .. "
        << Fixed(PreciseScore(p.IntervalUs->Low), 0) << ')';
  }
  out << '\n';
}

void PrintSystemChecks(std::ostream& out, const TNoise& noise, double seconds) {
  // Only the load taken afterwards is shown, with all three averages, where PrintNoise sets the
  // 1-minute averages before and after side by side.
  const std::string load =
      noise.LoadAfter ? Fixed(noise.LoadAfter->One, 2) + ", " + Fixed(noise.LoadAfter->Five, 2) +
                            ", " + Fixed(noise.LoadAfter->Fifteen, 2) + " (1, 5 and 15 minutes, " +
                            std::to_string(noise.CpuCount) + " CPUs)"
                      : std::string(kUnknown);
  Line(out, "load average", load);
  Line(out, "CPU governor", noise.Governor);
  Line(out, "boost", noise.Boost);
  // The pointer from c_str() stays valid through the call, because the temporary string lives
  // until the end of the full expression.
  Line(out, "other processes", Others(noise, (" over " + Fixed(seconds, 0, " s")).c_str()));
}

// The empty braces become an empty note, which the other overload does not print.
void PrintText(std::ostream& out, const TSeries& series) { PrintText(out, series, {}); }

void PrintText(std::ostream& out, const TSeries& series, const std::string& note) {
  PrintHeader(out, series);
  PrintRuns(out, series);
  PrintSummary(out, series);
  // The floor measures no CPU time: no table of question marks for it.
  const bool measured =
      std::any_of(series.Runs.begin(), series.Runs.end(),
                  [](const TRunRecord& run) { return run.Cpu.Client.has_value(); });
  if (measured) {
    out << "\nWhere the time went (CPU time of each process, ? not known):\n";
    PrintSplit(out, series, "  ");
  }
  if (series.Precision) PrintPrecision(out, *series.Precision);
  if (series.Noise) PrintNoise(out, *series.Noise);
  if (series.Verification) PrintVerification(out, *series.Verification);
  out << '\n';
  if (!note.empty()) out << note << '\n';
  // The warning comes after the tables, next to the scores it bears on.
  if (series.Noise && !series.Noise->Warning.empty()) {
    out << "Warning: " << series.Noise->Warning << '\n';
  }
  // The score is computed from the runs, while its interval comes from the times held in the
  // precision.
  if (series.Precision) PrintPreciseScore(out, *series.Precision, MedianPreciseScore(series));
  for (const std::string& reason : series.InvalidReasons) out << "Not valid: " << reason << '\n';
  // Printed for each series, even one with reasons against its validity, and kept as the last
  // line.
  out << "Kolmira score: " << MedianScore(series) << '\n';
}
}  // namespace Model
