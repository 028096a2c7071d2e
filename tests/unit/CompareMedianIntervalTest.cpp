// The block bootstrap of a series' median: the block length it picks from
// the series, that its interval stays honest when consecutive runs are
// correlated, that it agrees with theory on a long series, and that each
// resample's median is exactly that of the resample drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/stats/BlockBootstrap.h"
#include "app/stats/Statistics.h"
#include "app/stats/Summary.h"

namespace {

using TValues = std::vector<double>;
using Model::MedianInterval;

// x[t] = phi x[t-1] + e[t], e standard normal, started in its stationary
// distribution: the median of every x[t] is 0.
TValues Autoregressive(std::size_t n, double phi, std::mt19937_64& generator) {
  std::normal_distribution<double> noise;
  TValues values;
  double x = noise(generator) / std::sqrt(1 - phi * phi);
  for (std::size_t t = 0; t < n; ++t) {
    values.push_back(x);
    x = phi * x + noise(generator);
  }
  return values;
}

TEST(CompareMedianInterval, BlockLengthFollowsTheSeriesCorrelation) {
  std::mt19937_64 generator(7);
  TValues drift;
  std::normal_distribution<double> noise;
  for (int t = 0; t < 200; ++t) drift.push_back(0.02 * t + noise(generator));
  using Model::BlockLength;
  EXPECT_LE(BlockLength(Autoregressive(200, 0, generator)), 2u);
  EXPECT_GE(BlockLength(Autoregressive(200, 0.9, generator)), 8u);
  EXPECT_GE(BlockLength(drift), 8u);
  EXPECT_LE(BlockLength(Autoregressive(200, 0.99, generator)), 40u);  // at most n / 5
  EXPECT_EQ(BlockLength(TValues(100, 3.0)), 1u);
  EXPECT_EQ(BlockLength({1, 2, 3, 4, 5, 6, 7, 8, 9}), 1u);  // too short to tell
}

// Resampling single runs of such series covers their median about half the
// time at 95 %; blocks must bring it near what the interval claims (a block
// bootstrap still falls a little short at this length: about 0.90).
TEST(CompareMedianInterval, CoversTheMedianOfCorrelatedRuns) {
  std::mt19937_64 generator(11);
  Model::TBootstrap settings;
  settings.Resamples = 500;
  int covered = 0;
  constexpr int kSeries = 100;
  for (int s = 0; s < kSeries; ++s) {
    const auto interval = MedianInterval(Autoregressive(400, 0.8, generator), settings);
    if (interval.Low <= 0 && 0 <= interval.High) ++covered;
  }
  EXPECT_GE(covered, kSeries * 85 / 100);
}

// Beyond kMaxGrid distinct values the medians are read on a grid of order
// statistics: the interval must still match the normal theory of the median
// of independent runs, 1.96 sqrt(pi / 2) / sqrt(n) either side for N(0, 1),
// with the series cut into kMaxBlocks blocks.
TEST(CompareMedianInterval, ALongSeriesMatchesTheory) {
  std::mt19937_64 generator(5);
  const TValues values = Autoregressive(100000, 0, generator);
  const auto interval = MedianInterval(values);
  const double half = 1.959964 * std::sqrt(std::acos(-1.0) / 2) / std::sqrt(1e5);
  const double median = Model::Median(values);
  EXPECT_NEAR(interval.High - interval.Low, 2 * half, 0.4 * half);
  EXPECT_LT(interval.Low, median);
  EXPECT_GT(interval.High, median);
  EXPECT_NEAR((interval.Low + interval.High) / 2, median, 0.3 * half);
}

TEST(CompareMedianInterval, DegenerateSeriesAndTheSeed) {
  EXPECT_EQ(MedianInterval({}).Low, 0);
  EXPECT_EQ(MedianInterval({}).High, 0);
  for (const TValues& constant : {TValues{5}, TValues{4, 4, 4, 4}, TValues(5000, 2.5)}) {
    EXPECT_EQ(MedianInterval(constant).Low, constant.front());
    EXPECT_EQ(MedianInterval(constant).High, constant.front());
  }
  // Few distinct values among many runs: read exactly off the values.
  TValues ties;
  for (int i = 0; i < 3000; ++i) ties.push_back(double(i * 7919 % 13));
  const auto tied = MedianInterval(ties);
  EXPECT_EQ(tied.Low, 6);
  EXPECT_EQ(tied.High, 6);
  std::mt19937_64 generator(3);
  const TValues runs = Autoregressive(60, 0.3, generator);
  Model::TBootstrap settings;
  settings.Resamples = 200;  // few, so that another seed shows
  const auto first = MedianInterval(runs, settings);
  const auto again = MedianInterval(runs, settings);
  EXPECT_EQ(first.Low, again.Low);
  EXPECT_EQ(first.High, again.High);
  EXPECT_LT(first.Low, Model::Median(runs));
  EXPECT_GT(first.High, Model::Median(runs));
  Model::TBootstrap other = settings;
  other.Seed += 1;
  const auto reseeded = MedianInterval(runs, other);
  EXPECT_TRUE(reseeded.Low != first.Low || reseeded.High != first.High);
}

// Each resample joins n / b blocks of b consecutive runs (wrapping round),
// their starts drawn by DrawIndex: the resamples drawn here directly from
// the same draws have the medians BootstrapMedians gives, exactly, of an
// even size (the mean of the two middle values) and of an odd one.
TEST(CompareMedianInterval, ResampleMediansAreThoseOfTheResamplesDrawn) {
  const TValues runs{5, 1, 4, 1.5, 9, 2.5, 6, 3, 8, 7, 0.5};
  for (std::size_t n = 2; n <= runs.size(); ++n) {
    const TValues values(runs.begin(), runs.begin() + std::ptrdiff_t(n));
    for (const std::size_t block : {1U, 2U, 3U}) {
      SCOPED_TRACE(std::to_string(n) + " runs, blocks of " + std::to_string(block));
      std::mt19937_64 generator(n * 10 + block);
      std::mt19937_64 direct = generator;
      const TValues medians = Model::BootstrapMedians(values, block, 40, generator);
      ASSERT_EQ(medians.size(), 40U);
      const std::size_t length = std::min(block, n);
      for (const double median : medians) {
        TValues resample;
        for (std::size_t k = 0; k < n / length; ++k) {
          const std::size_t start = Model::DrawIndex(direct, n);
          for (std::size_t i = 0; i < length; ++i) resample.push_back(values[(start + i) % n]);
        }
        EXPECT_EQ(median, Model::Median(resample)) << resample.size() << " values";
      }
    }
  }
}

}  // namespace
