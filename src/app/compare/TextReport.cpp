/*
 * Writes a comparison report to a stream as plain-text sections in a fixed order: results,
 * environment, medians, CPU split, one table per comparison, then the legend and the gate lines.
 * The short PrintText makes compare's own heading and hands over to the longer one, which calls
 * one helper per section. The helpers only read the report and lay out their tables through
 * TTable. They name a result by ResultLabel of its position in Results, so a label means the same
 * result in every section. At least one result with at least one measure is taken for granted, and
 * the last measure is read as the total.
 */
#include "app/compare/TextReport.h"

#include <algorithm>
#include <cmath>

#include "app/compare/Format.h"
#include "app/io/Printable.h"
#include "app/result/TextTable.h"

namespace Runner::Compare {
namespace {

// Compare's tables: columns as wide as their widest cell, two spaces
// apart; the first column and those marked text to the left, the figures
// to the right.
class TTable : public Model::TTextTable {
 public:
  // The number of flags is also the number of columns, so the rows added to a table carry exactly
  // as many cells as there are flags here.
  explicit TTable(const std::vector<bool>& text) : TTextTable(Columns(text), " ") {}

 private:
  // Static because it runs to make the base class's argument, before any part of this object
  // exists.
  static std::vector<Model::TColumn> Columns(const std::vector<bool>& text) {
    std::vector<Model::TColumn> columns;
    // The first column is left-aligned whatever its flag says: {false, true, false} gives left,
    // left, right.
    for (std::size_t c = 0; c < text.size(); ++c) columns.push_back({c == 0 || text[c], 0, "  "});
    return columns;
  }
};

// The run count is that of the first measure, every measure being taken to hold one time per run.
// The series count is added only above one: "20 runs" for a single series, "20 runs in 4 series"
// for several.
std::string Runs(const TResult& result) {
  std::string runs = std::to_string(result.Measures.front().Ms.size()) + " runs";
  if (result.SeriesCount() > 1) runs += " in " + std::to_string(result.SeriesCount()) + " series";
  return runs;
}

// What the results table says of a file besides its name and run count.
std::string About(const TResult& r) {
  // The parts are collected first and joined at the end, so that a part left out leaves no stray
  // comma behind.
  std::vector<std::string> parts;
  if (r.MedianScore) parts.emplace_back("median score " + Fixed(*r.MedianScore, 0));
  // Worked out here from the median of the last measure, the total, so unlike the median score it
  // is there for every result.
  parts.push_back("precise " + Fixed(PreciseScore(Median(r.Measures.back().Ms)), 0));
  if (r.Program != "kolmira-bench") parts.push_back(r.Program);
  if (!r.Valid) parts.emplace_back("NOT VALID");
  // Counts single runs and is independent of the series' own mark above: a valid series can still
  // show "1 run not valid" or "3 runs not valid".
  if (r.InvalidRuns > 0)
    parts.push_back(std::to_string(r.InvalidRuns) + (r.InvalidRuns == 1 ? " run" : " runs") +
                    " not valid");
  std::string about;
  for (const std::string& part : parts) about += (about.empty() ? "" : ", ") + part;
  return about;
}

// The count includes the first result, so "3 results" is followed by two comparisons.
std::string Heading(const TCompareReport& report) {
  return "kolmira-bench compare: " + std::to_string(report.Results.size()) +
         " results, each after the first compared to it\n";
}

void PrintResults(std::ostream& out, const TCompareReport& report, const std::string& heading) {
  // Compare's own heading already ends its line, so this newline leaves a blank line before the
  // table.
  out << heading << '\n';
  TTable table({true, true, false, true});
  for (std::size_t i = 0; i < report.Results.size(); ++i) {
    const TResult& r = report.Results[i];
    table.Add({ResultLabel(i), App::Printable(r.Path), Runs(r), About(r)});
  }
  table.Print(out);
  // A second pass, because the reasons are too long for a cell and have to follow the finished
  // table. Only a series marked not valid as a whole gets a line; one with merely some invalid
  // runs has its count in the table.
  for (std::size_t i = 0; i < report.Results.size(); ++i) {
    const TResult& r = report.Results[i];
    if (r.Valid) continue;
    out << "  " << ResultLabel(i) << ": the runner marked this series not valid";
    for (std::size_t k = 0; k < r.InvalidReasons.size(); ++k)
      out << (k == 0 ? ": " : "; ") << App::Printable(r.InvalidReasons[k]);
    out << '\n';
  }
}

// The entries that differ among the results that record an environment.
void PrintDifferences(std::ostream& out, const TCompareReport& report,
                      const std::vector<std::size_t>& recorded, const std::string& indent) {
  // Copied in the order of `recorded`, the same order the header uses below, so that each value
  // lands under its own result's label. The caller passes only results that have an environment,
  // which the dereference relies on.
  std::vector<TEnvironmentLabels> environments;
  environments.reserve(recorded.size());
  for (std::size_t i : recorded) environments.push_back(*report.Results[i].Environment);
  const auto differences = Differences(environments);
  // With nothing to tabulate, the labels of the first environment are listed instead, so the
  // reader learns which entries were compared.
  if (differences.empty()) {
    out << indent << "the same in every result (";
    for (std::size_t k = 0; k < environments.front().size(); ++k)
      out << (k == 0 ? "" : ", ") << environments.front()[k].first;
    out << ").\n";
    return;
  }
  out << indent << "the results differ in\n";
  // One column for the entry's label and one per recorded result: with two of three results
  // recorded, three columns, all text.
  TTable table(std::vector<bool>(recorded.size() + 1, true));
  std::vector<std::string> header{""};
  for (std::size_t i : recorded) header.push_back(ResultLabel(i));
  table.Add(header);
  for (const auto& difference : differences) {
    std::vector<std::string> row{difference.Label};
    for (const std::string& value : difference.Values) row.push_back(App::Printable(value));
    table.Add(row);
  }
  table.Print(out);
}

// Splits the results into those with an environment and those without, since only the former can
// be compared. At least two are needed for a table; with fewer and some lacking, the section says
// that it cannot tell.
void PrintEnvironment(std::ostream& out, const TCompareReport& report) {
  std::vector<std::size_t> recorded;
  std::string lacking;
  for (std::size_t i = 0; i < report.Results.size(); ++i) {
    if (report.Results[i].Environment) {
      recorded.push_back(i);
    } else {
      lacking += (lacking.empty() ? "" : ", ") + ResultLabel(i);
    }
  }
  // The line is left open on purpose: either the note on lacking results or the first words of
  // PrintDifferences continue it.
  out << "\nEnvironment: ";
  if (!lacking.empty()) {
    out << "not recorded in " << lacking
        << (recorded.size() < 2 ? ": cannot tell whether the environments differ.\n"
                                : "; among the others:\n");
  }
  // The indent is for the case where the note has already ended the line. With nothing lacking,
  // the text goes on right after "Environment: " and needs none.
  if (recorded.size() >= 2) PrintDifferences(out, report, recorded, lacking.empty() ? "" : "  ");
}

void PrintMedians(std::ostream& out, const TCompareReport& report) {
  out << "\nMedian time of a run, in ms:\n";
  TTable table(std::vector<bool>(report.Results.size() + 1, false));
  std::vector<std::string> header{"phase"};
  for (std::size_t i = 0; i < report.Results.size(); ++i) header.push_back(ResultLabel(i));
  table.Add(header);
  // The rows come from the first result, and the others are read at the same index, so every
  // result must hold the same measures in the same order.
  for (std::size_t m = 0; m < report.Results.front().Measures.size(); ++m) {
    std::vector<std::string> row{report.Results.front().Measures[m].Name};
    for (const TResult& result : report.Results)
      row.push_back(Fixed(Median(result.Measures[m].Ms), 3));
    table.Add(row);
  }
  table.Print(out);
}

// Takes microseconds and prints milliseconds: 12345 becomes "12.345". Only an absent value gives
// "?"; a recorded zero prints as "0.000".
std::string Ms(const std::optional<std::int64_t>& us) {
  return us ? Fixed(double(*us) / 1000, 3) : std::string("?");
}

// One known part is enough, so a split with nothing but client time still brings up the table,
// with "?" in the other cells.
bool SplitKnown(const Model::TCpuSplit& split) {
  return split.Client || split.Server || split.Manager || split.Left;
}

// Each side's medians of whose CPU time each phase was, as the runner
// summed them up; left out when no file has them.
void PrintSplit(std::ostream& out, const TCompareReport& report) {
  const bool any = std::any_of(report.Results.begin(), report.Results.end(), [](const TResult& r) {
    return std::any_of(r.Split.begin(), r.Split.end(), SplitKnown);
  });
  if (!any) return;
  out << "\nWhere the time went, median CPU time in ms (? not known):\n";
  TTable table({false, true, false, false, false, false});
  table.Add({"phase", "", "client", "X server", "manager", "left"});
  // Runs one past the last phase on purpose: Split has an extra entry at kPhaseCount for the whole
  // run, printed as "run".
  for (std::size_t p = 0; p <= Model::kPhaseCount; ++p) {
    for (std::size_t i = 0; i < report.Results.size(); ++i) {
      const Model::TCpuSplit& split = report.Results[i].Split[p];
      // The phase is named only on the first result's row, so the rows below it read as one group.
      // The bound is tested before kRunPhases is indexed, as that table has no name for the extra
      // entry.
      table.Add({i > 0                    ? ""
                 : p < Model::kPhaseCount ? Unit1::kRunPhases[p].Name
                                          : "run",
                 ResultLabel(i), Ms(split.Client), Ms(split.Server), Ms(split.Manager),
                 Ms(split.Left)});
    }
  }
  table.Print(out);
}

// Five blocks of four runs give "5x4"; a run count of 0 stands for no fixed block length, and then
// three series give just "3".
std::string Blocks(std::size_t blocks, std::size_t runs) {
  if (runs == 0) return std::to_string(blocks);  // whole series
  return std::to_string(blocks) + "x" + std::to_string(runs);
}

void PrintHeading(std::ostream& out, const TCompareReport& report, const TComparison& c) {
  const std::string base = ResultLabel(0);
  const std::string next = ResultLabel(c.New);
  // Rounded rather than cut off, because a product such as 0.29 * 100 falls just below 29 in
  // floating point and would print as 28.
  const long level = std::lround(report.Settings.Bootstrap.Level * 100);
  if (c.BetweenSeries) {
    out << '\n'
        << next << " against " << base << " by their series (ratio " << next << "/" << base
        << " of the geometric means of the series'\nmedians, its " << level
        << " % interval and the two-sided t test over the series' medians, at alpha "
        << report.Settings.Alpha << "):\n";
    return;
  }
  out << '\n'
      << next << " against " << base << " (ratio " << next << "/" << base << " of the medians, its "
      << level
      << " % block-bootstrap interval, and\nthe two-sided Mann-Whitney U test over blocks of "
      << "runs at alpha " << report.Settings.Alpha << "):\n";
}

// The base is always result 0, and c.New is the other result's index in Results. The header puts
// the new side first in the counts as in the ratio, and the rows have to keep to that order.
void PrintComparison(std::ostream& out, const TCompareReport& report, const TComparison& c) {
  const std::string base = ResultLabel(0);
  const std::string next = ResultLabel(c.New);
  const long level = std::lround(report.Settings.Bootstrap.Level * 100);
  PrintHeading(out, report, c);
  TTable table({true, false, false, false, false, false, true, true});
  table.Add({"phase", "ratio", "change", std::to_string(level) + " % interval",
             (c.BetweenSeries ? "series " : "blocks ") + next + " / " + base, "p", "test",
             "verdict"});
  for (const TMeasureComparison& row : c.Measures) {
    table.Add({row.Name, Fixed(row.Ratio, 3), Percent(row.ChangePercent()),
               Fixed(row.RatioInterval.Low, 3) + " .. " + Fixed(row.RatioInterval.High, 3),
               Blocks(row.NewBlocks, row.NewBlockRuns) + " / " +
                   Blocks(row.BaseBlocks, row.BaseBlockRuns),
               PValue(row.Test.PValue), MethodText(row.Test.Method), VerdictText(row.Verdict)});
  }
  table.Print(out);
  // Significance needs p below alpha, so a smallest possible p equal to alpha already rules it
  // out. For example, three blocks against three cannot get an exact two-sided U test below 2/20 =
  // 0.1, so at alpha 0.05 no times whatever could give a significant result.
  if (c.SmallestPValue >= report.Settings.Alpha) {
    const TMeasureComparison& total = c.Measures.back();
    out << "  Note: with " << total.NewBlocks << " blocks of runs against " << total.BaseBlocks
        << " no p below " << PValue(c.SmallestPValue)
        << " is possible, so no difference can be significant at alpha " << report.Settings.Alpha
        << ": take more runs.\n";
  }
}

void PrintLegendAndGate(std::ostream& out, const TCompareReport& report) {
  // One comparison between series is enough to choose the series wording for the whole legend.
  const bool series = std::any_of(report.Comparisons.begin(), report.Comparisons.end(),
                                  [](const TComparison& c) { return c.BetweenSeries; });
  out << "\nblocks: each file's runs cut into blocks of consecutive runs (count x runs),\n"
         "longer when the runs drift (1 when they look independent). A verdict of\n"
         "faster or slower needs the interval to exclude 1, p below alpha and a change\n"
         "beyond the threshold ("
      << report.Settings.ThresholdPercent
      << " %); within threshold: all but the last.\n"
         "test: exact = the exact distribution of U (no tied times); normal = the normal\n"
         "approximation with tie and continuity corrections.\n";
  if (!series) {
    out << "One series a side: the test sees the runs within each series only, so a drift\n"
           "of the machine between the two series shows as a difference. Several series a\n"
           "side (compare BASE.json... -- NEW.json...) are judged by the spread between them.\n";
  } else {
    out << "series: each side's series, each by its median; t = Student's t on their\n"
           "logarithms, so the spread between series on this machine is the noise (a\n"
           "side of one series is judged as one more draw of the other side's spread).\n";
  }
  // Gate lines come last, one for each comparison flagged as slower beyond the threshold. The
  // change shown is the last measure's, the total's; without a flag nothing is printed.
  for (const TComparison& c : report.Comparisons) {
    if (!c.SlowerBeyondThreshold) continue;
    out << "Gate: " << ResultLabel(c.New) << " is significantly slower in total, by "
        << Percent(c.Measures.back().ChangePercent()) << " (threshold "
        << report.Settings.ThresholdPercent << " %).\n";
  }
}

}  // namespace

void PrintText(std::ostream& out, const TCompareReport& report) {
  PrintText(out, report, Heading(report));
}

void PrintText(std::ostream& out, const TCompareReport& report, const std::string& heading) {
  PrintResults(out, report, heading);
  PrintEnvironment(out, report);
  PrintMedians(out, report);
  PrintSplit(out, report);
  // One section per comparison, in the report's order; the legend follows them all because it
  // explains the columns they share.
  for (const TComparison& comparison : report.Comparisons) PrintComparison(out, report, comparison);
  PrintLegendAndGate(out, report);
}

}  // namespace Runner::Compare
