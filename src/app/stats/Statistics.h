// The statistics of results, beyond a series' summary (Summary.h): the
// block-bootstrap intervals of a median (the runner's precision) and of the
// ratio of two medians, and the Mann-Whitney U test (compare). Pure functions of their inputs, so
// they are tested against reference values.
#pragma once

#include <cstdint>
#include <vector>

#include "app/stats/Summary.h"

namespace Model {

// Median(numerator) / Median(denominator); +inf when only the denominator's
// median is 0, and 1 when both are (no change).
double RatioOfMedians(const std::vector<double>& numerator, const std::vector<double>& denominator);

// The same from medians already known.
double RatioOf(double numeratorMedian, double denominatorMedian);

struct TBootstrap {
  // Enough for the percentile interval's ends to within about 3 % of its
  // width; the cost is linear in it.
  int Resamples = 2000;
  double Level = 0.95;
  // Fixed, so the same files give the same interval every time. The draws
  // come from std::mt19937_64, whose sequence the standard fixes, reduced
  // without std::uniform_int_distribution, whose algorithm it leaves to the
  // library: the interval is the same with any standard library.
  std::uint64_t Seed = 20261218;
};

// Percentile interval of one series' median at settings.Level, by the
// moving-block bootstrap of BlockBootstrap.h: blocks of consecutive runs,
// their length chosen from the series' own autocorrelation, so that runs
// which are not independent (a drifting load) widen the interval as they
// should. Deterministic for settings.Seed; its cost is bounded whatever the
// number of runs (at most 256 blocks and a grid of 1024 values).
// {v, v} for a constant series, {0, 0} for none.
TInterval MedianInterval(const std::vector<double>& values, const TBootstrap& settings = {});

// Percentile interval of RatioOfMedians(numerator, denominator): each
// series is block-resampled as in MedianInterval, independently of the
// other, and each pair of resampled medians gives one ratio. A block
// length of 0 is chosen from its series (BlockLength).
TInterval BootstrapRatioInterval(const std::vector<double>& numerator,
                                 const std::vector<double>& denominator,
                                 const TBootstrap& settings = {}, std::size_t numeratorBlock = 0,
                                 std::size_t denominatorBlock = 0);

// Exact and Normal: how the Mann-Whitney p-value was found; Student: the
// p-value is Student's t over series (SeriesSpread.h), not a rank test.
enum class TMethod { Exact, Normal, Student };

struct TMannWhitney {
  // Pairs (x, y) with x > y, ties counted a half: from n*m/2 (no tendency)
  // towards n*m when the x sample tends to be larger.
  double U = 0;
  double PValue = 1;  // two-sided
  TMethod Method = TMethod::Exact;
};

// The medians of consecutive blocks of `length` runs (0: BlockLength(values);
// the last block takes the runs left over): nearly independent values that
// a rank test can compare when the runs themselves are not independent.
std::vector<double> BlockMedians(const std::vector<double>& values, std::size_t length = 0);

// The exact distribution of U is used when no two values of the pooled
// samples are equal and it is cheap to count (kExactLimit pairs at most);
// otherwise the normal approximation, with the variance corrected for ties
// and a continuity correction of 1/2. Values all equal give p = 1.
inline constexpr std::size_t kExactLimit = 2500;
TMannWhitney MannWhitneyU(const std::vector<double>& x, const std::vector<double>& y);

// The smallest two-sided p-value any samples of these sizes can reach
// (both at the extremes, no ties): below alpha, or no test can succeed.
double SmallestPValue(std::size_t n, std::size_t m);

}  // namespace Model
