// The table of where a series' time went: per phase and for the whole run,
// the median wall time, whose CPU time it was, and the phase's rates.
#include <cstdio>
#include <string>

#include "app/result/SeriesText.h"
#include "app/result/TextTable.h"
#include "bench/RunWork.h"

namespace Model {
namespace {

std::string Ms(double us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", us / 1000);
  return text;
}

// An unset time stays "?" instead of becoming 0.000, which would read as a measurement.
std::string Ms(const std::optional<std::int64_t>& us) {
  return us ? Ms(double(*us)) : std::string("?");
}

// "12.3 k/s", "4.56 G/s": a rate in three figures.
std::string Rate(double amount, double us) {
  // Without work the cell stays empty, because a rate means nothing there; work against a zero
  // time has a rate that cannot be computed, hence "?".
  if (amount <= 0) return "";
  if (us <= 0) return "?";
  const double perSecond = amount * 1e6 / us;
  const char* const prefixes[] = {"", " k", " M", " G", " T"};
  double shown = perSecond;
  std::size_t prefix = 0;
  // Stops at the last prefix, so the index stays inside the array. 4,560,000,000 per second is
  // divided three times and leaves 4.56 with " G".
  while (shown >= 1000 && prefix + 1 < std::size(prefixes)) {
    shown /= 1000;
    ++prefix;
  }
  char text[32];
  // The decimals follow the scaled value: 456 prints none, 45.6 one and 4.56 two.
  std::snprintf(text, sizeof text, "%.*f%s/s",
                shown >= 100  ? 0
                : shown >= 10 ? 1
                              : 2,
                shown, prefixes[prefix]);
  return text;
}

std::vector<std::string> Row(const char* name, double wallUs, const TCpuSplit& split) {
  return {name, Ms(wallUs), Ms(split.Client), Ms(split.Server), Ms(split.Manager), Ms(split.Left)};
}

// An index of kPhaseCount or above selects the whole run's elapsed time, which is how PrintSplit
// fills its last row.
std::vector<double> WallTimes(const TSeries& series, std::size_t timedPhase) {
  std::vector<double> times;
  for (const TRunRecord& run : series.Runs)
    times.push_back(double(timedPhase < kPhaseCount ? run.Phases[timedPhase].Us : run.ElapsedUs));
  return times;
}

}  // namespace

void PrintSplit(std::ostream& out, const TSeries& series, const std::string& lead) {
  std::vector<TColumn> columns{{true, 12, ""}};
  // Five time columns and two rate columns follow the label. They must match the heading's eight
  // cells, since the table drops cells beyond its columns.
  columns.insert(columns.end(), 5, TColumn{false, 9, "  "});
  columns.insert(columns.end(), 2, TColumn{false, 10, "  "});
  TTextTable table(std::move(columns), lead);
  table.Add({"median ms", "wall", "client", "X server", "manager", "left", "objects", "pixels"});
  for (std::size_t p = 0; p < kPhaseCount; ++p) {
    const double wall = Median(WallTimes(series, p));
    std::vector<std::string> row = Row(Unit1::kRunPhases[p].Name, wall, MedianSplit(series, p));
    // The work depends on the phase index alone, so one amount is set against the median time of
    // the runs.
    const Unit1::TPhaseWork work = Unit1::PhaseWork(p);
    row.push_back(Rate(double(work.Objects), wall));
    row.push_back(Rate(work.Pixels, wall));
    table.Add(std::move(row));
  }
  // This row has only six cells; Add fills the two rate columns with empty ones.
  table.Add(Row("run", Median(WallTimes(series, kPhaseCount)), MedianSplit(series, kPhaseCount)));
  table.Print(out);
}

}  // namespace Model
