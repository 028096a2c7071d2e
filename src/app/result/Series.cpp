/*
 * Reduces the runs of a series to single figures: the median score, the median precise score and
 * the median CPU split of a phase or of the whole run. Nothing is cached, so each call walks the
 * runs again.
 */
#include "app/result/Series.h"

#include <cmath>

#include "app/stats/Summary.h"

namespace Model {
namespace {

std::vector<double> Scores(const TSeries& series, bool precise) {
  std::vector<double> scores;
  scores.reserve(series.Runs.size());
  for (const TRunRecord& run : series.Runs)
    scores.push_back(precise ? PreciseScore(double(run.ElapsedUs)) : double(run.Score));
  return scores;
}

}  // namespace

std::int64_t MedianScore(const TSeries& series) {
  return static_cast<std::int64_t>(Median(Scores(series, false)));
}

double MedianPreciseScore(const TSeries& series) { return Median(Scores(series, true)); }

TCpuSplit MedianSplit(const TSeries& series, std::size_t timedPhase) {
  TCpuSplit median;
  if (series.Runs.empty()) return median;
  for (auto part :
       {&TCpuSplit::Client, &TCpuSplit::Server, &TCpuSplit::Manager, &TCpuSplit::Left}) {
    std::vector<double> values;
    for (const TRunRecord& run : series.Runs) {
      const TCpuSplit& split = timedPhase < kPhaseCount ? run.Phases[timedPhase].Cpu : run.Cpu;
      if (!(split.*part)) break;
      values.push_back(double(*(split.*part)));
    }
    // One run without the part leaves it unset, while the others still get their medians. Each
    // part's median is taken separately, so the four need not add up to the median wall time.
    if (values.size() == series.Runs.size())
      median.*part = static_cast<std::int64_t>(std::llround(Median(std::move(values))));
  }
  return median;
}

}  // namespace Model
