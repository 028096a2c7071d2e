/*
 * Gives bootstrap intervals for a median and for a ratio of medians, and a Mann-Whitney rank test
 * of two samples. The intervals share one path: block lengths are chosen, resampled medians are
 * drawn from a generator seeded anew in each call, and the percentiles of the draws are read off.
 * The rank test pools and ranks both samples, then takes its p-value from exact counts or from a
 * normal approximation, depending on ties and sample size.
 */
#include "app/stats/Statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "app/stats/BlockBootstrap.h"

namespace Model {
namespace {

// Linear interpolation between the closest ranks of sorted values.
double Quantile(const std::vector<double>& sorted, double level) {
  // `sorted` must not be empty. With 5 values, level 0.3 gives position 1.2: a fifth of the way
  // from sorted[1] to sorted[2].
  const double position = level * double(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(position));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double weight = position - double(below);
  // Besides saving work, this avoids NaN when the values are infinite, as ratios from RatioOf can
  // be: infinity - infinity and 0 * infinity are both NaN.
  if (weight == 0 || sorted[below] == sorted[above]) return sorted[below];
  return sorted[below] + weight * (sorted[above] - sorted[below]);
}

// Sorts the caller's draws in place. A level of 0.95 reads the 0.025 and 0.975 quantiles.
TInterval PercentileInterval(std::vector<double>& draws, double level) {
  std::sort(draws.begin(), draws.end());
  const double tail = (1 - level) / 2;
  return {Quantile(draws, tail), Quantile(draws, 1 - tail)};
}

struct TPooled {
  double RankSumX = 0;
  double TieTerm = 0;  // sum of t^3 - t over groups of t equal values
};

// Ranks the pooled samples (equal values share their mean rank).
TPooled RankPooled(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<std::pair<double, bool>> pooled;  // value, from x
  pooled.reserve(x.size() + y.size());
  for (double v : x) pooled.emplace_back(v, true);
  for (double v : y) pooled.emplace_back(v, false);
  std::sort(pooled.begin(), pooled.end());
  TPooled result;
  for (std::size_t first = 0; first < pooled.size();) {
    std::size_t last = first;
    while (last + 1 < pooled.size() && pooled[last + 1].first == pooled[first].first) ++last;
    // Ranks count from 1: equal values at positions 1 and 2 both get rank 2.5.
    const double rank = (double(first) + double(last)) / 2 + 1;
    for (std::size_t i = first; i <= last; ++i)
      if (pooled[i].second) result.RankSumX += rank;
    const double t = double(last - first + 1);
    // A value without equals adds 0 and a pair adds 6, so the term stays 0 exactly when there are
    // no ties.
    result.TieTerm += t * t * t - t;
    first = last + 1;
  }
  return result;
}

// How many arrangements of n x values and m y values give each U, from the
// recurrence on the largest value: an x beats all m y's, a y beats none.
// Rows hold the counts for i = 0..n x's and the current number of y's.
std::vector<double> CountsOfU(std::size_t n, std::size_t m) {
  // Without any y there is one arrangement, with U = 0.
  std::vector<std::vector<double>> row(n + 1, std::vector<double>{1});
  for (std::size_t j = 1; j <= m; ++j) {
    // row[i] still holds (i, j - 1); row[i - 1] already holds (i - 1, j).
    for (std::size_t i = 1; i <= n; ++i) {
      std::vector<double> counts(i * j + 1, 0);
      for (std::size_t u = 0; u < row[i].size(); ++u) counts[u] += row[i][u];
      // The largest value being an x adds j to U, which shifts the counts by j places. Two x's and
      // two y's end as 1, 1, 2, 1, 1.
      for (std::size_t u = 0; u < row[i - 1].size(); ++u) counts[u + j] += row[i - 1][u];
      row[i] = std::move(counts);
    }
  }
  return row[n];
}

double ExactPValue(double u, std::size_t n, std::size_t m) {
  // The counts are the same with the samples swapped, so the smaller size sets the number of rows.
  const std::vector<double> counts = CountsOfU(std::min(n, m), std::max(n, m));
  double total = 0;
  double atMost = 0;
  double atLeast = 0;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    total += counts[k];
    if (double(k) <= u) atMost += counts[k];
    if (double(k) >= u) atLeast += counts[k];
  }
  // The count at u itself is in both tails, so the doubled share can pass 1. For 2 against 2
  // values, U = 0 gives 2 * 1 / 6, while U = 2 gives 8 / 6, cut to 1.
  return std::min(1.0, 2 * std::min(atMost, atLeast) / total);
}

double NormalPValue(double u, std::size_t n, std::size_t m, double tieTerm) {
  const double nm = double(n) * double(m);
  const double all = double(n + m);
  const double variance = nm / 12 * ((all + 1) - tieTerm / (all * (all - 1)));
  // When all values are equal the tie term cancels the variance: 4 equal values give 60 / 12 = 5 =
  // 4 + 1. Nothing then tells the samples apart.
  if (variance <= 0) return 1;
  // The 0.5 is the continuity correction, since U moves in whole steps. At u = nm / 2 it makes z
  // negative and erfc larger than 1, hence the cap.
  const double z = (std::abs(u - nm / 2) - 0.5) / std::sqrt(variance);
  return std::min(1.0, std::erfc(z / std::sqrt(2.0)));
}

}  // namespace

double RatioOf(double top, double bottom) {
  // 0 / 0 counts as no difference, so the ratios that get sorted hold no NaN from it.
  if (bottom == 0) return top == 0 ? 1 : std::numeric_limits<double>::infinity();
  return top / bottom;
}

double RatioOfMedians(const std::vector<double>& numerator,
                      const std::vector<double>& denominator) {
  return RatioOf(Median(numerator), Median(denominator));
}

TInterval MedianInterval(const std::vector<double>& values, const TBootstrap& settings) {
  if (values.empty() || settings.Resamples < 1) return {};
  std::mt19937_64 generator(settings.Seed);
  std::vector<double> medians =
      BootstrapMedians(values, BlockLength(values), settings.Resamples, generator);
  return PercentileInterval(medians, settings.Level);
}

TInterval BootstrapRatioInterval(const std::vector<double>& numerator,
                                 const std::vector<double>& denominator, const TBootstrap& settings,
                                 std::size_t numeratorBlock, std::size_t denominatorBlock) {
  if (numerator.empty() || denominator.empty() || settings.Resamples < 1) return {};
  // A block length of 0 asks for the automatic one, chosen for each side separately.
  if (numeratorBlock == 0) numeratorBlock = BlockLength(numerator);
  if (denominatorBlock == 0) denominatorBlock = BlockLength(denominator);
  std::mt19937_64 generator(settings.Seed);
  // Both sides draw from the same generator in turn, so swapping these two calls would change the
  // interval for a given seed.
  const std::vector<double> top =
      BootstrapMedians(numerator, numeratorBlock, settings.Resamples, generator);
  const std::vector<double> bottom =
      BootstrapMedians(denominator, denominatorBlock, settings.Resamples, generator);
  std::vector<double> ratios(top.size());
  // Pairs the i-th resample of one side with the i-th of the other; each side was resampled on its
  // own.
  for (std::size_t i = 0; i < top.size(); ++i) ratios[i] = RatioOf(top[i], bottom[i]);
  return PercentileInterval(ratios, settings.Level);
}

std::vector<double> BlockMedians(const std::vector<double>& values, std::size_t length) {
  if (values.empty()) return {};
  if (length == 0) length = BlockLength(values);
  // A length beyond the series becomes one block of everything, so there is at least one block.
  length = std::min(length, values.size());
  const std::size_t blocks = values.size() / length;
  std::vector<double> medians;
  for (std::size_t k = 0; k < blocks; ++k) {
    const auto first = values.begin() + std::ptrdiff_t(k * length);
    // The last block also takes the remainder: 10 values at length 3 give blocks of 3, 3 and 4.
    const auto last = k + 1 == blocks ? values.end() : first + std::ptrdiff_t(length);
    medians.push_back(Median(std::vector<double>(first, last)));
  }
  return medians;
}

TMannWhitney MannWhitneyU(const std::vector<double>& x, const std::vector<double>& y) {
  const std::size_t n = x.size();
  const std::size_t m = y.size();
  if (n == 0 || m == 0) return {};
  const TPooled pooled = RankPooled(x, y);
  TMannWhitney result;
  // Subtracts the smallest rank sum n values can have, so U is 0 when every x lies below every y.
  result.U = pooled.RankSumX - double(n) * double(n + 1) / 2;
  // The exact counts assume distinct values, so a single tie selects the normal approximation; the
  // limit on n * m bounds their cost.
  if (pooled.TieTerm == 0 && n * m <= kExactLimit) {
    result.Method = TMethod::Exact;
    result.PValue = ExactPValue(result.U, n, m);
  } else {
    result.Method = TMethod::Normal;
    result.PValue = NormalPValue(result.U, n, m, pooled.TieTerm);
  }
  return result;
}

double SmallestPValue(std::size_t n, std::size_t m) {
  // 2 / C(n + m, n): both extremes of U are reached by one arrangement each.
  double arrangements = 1;
  const std::size_t k = std::min(n, m);
  // Builds the binomial coefficient factor by factor: for 3 and 3 it goes 4, 10, 20, and the
  // result is 0.1.
  for (std::size_t i = 1; i <= k; ++i)
    arrangements = arrangements * double(n + m - k + i) / double(i);
  return std::min(1.0, 2 / arrangements);
}

}  // namespace Model
