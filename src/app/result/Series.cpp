#include "app/result/Series.h"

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

}  // namespace Model
