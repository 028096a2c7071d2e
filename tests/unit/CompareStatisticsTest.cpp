// The statistics of `kolmira-bench compare` against reference values. The
// p-values were computed once with SciPy 1.10.1 (Debian's python3-scipy):
//   scipy.stats.mannwhitneyu(x, y, alternative='two-sided', method=M)
// with M 'exact' where the table says Exact and 'asymptotic' (continuity
// and tie corrections) where it says Normal; U is SciPy's statistic for x.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/stats/Statistics.h"

namespace {

using Model::TMethod;
using TValues = std::vector<double>;

// (i * step mod modulus) / divisor + offset for i = 1..count: distinct
// values when the divisor is 1, ties once it is larger.
TValues Spread(int count, int step, int modulus, int divisor, double offset) {
  TValues values;
  for (int i = 1; i <= count; ++i) values.push_back(double(i * step % modulus / divisor) + offset);
  return values;
}

struct TReference {
  std::string Name;
  TValues X;
  TValues Y;
  double U;
  double P;
  TMethod Method;
};

std::vector<TReference> References() {
  return {
      {"tiny_2_vs_2_apart", {3, 4}, {1, 2}, 4, 0.3333333333333333, TMethod::Exact},
      {"tiny_2_vs_3", {5, 9}, {1, 6, 7}, 4, 0.8, TMethod::Exact},
      {"tiny_3_vs_3", {4, 5.5, 6}, {1, 2, 4.5}, 8, 0.2, TMethod::Exact},
      {"5_vs_5_apart",
       {10, 11, 12, 13, 14},
       {1, 2, 3, 4, 5},
       25,
       0.007936507936507936,
       TMethod::Exact},
      {"5_vs_6_overlapping",
       {7.1, 8.4, 9.0, 10.2, 12.5},
       {6.3, 7.7, 8.1, 8.8, 9.5, 11.0},
       19,
       0.5367965367965368,
       TMethod::Exact},
      {"20_vs_25", Spread(20, 37, 101, 1, 100), Spread(25, 53, 103, 1, 130.5), 129,
       0.005105498141498939, TMethod::Exact},
      {"60_vs_50_too_many_pairs_for_exact", Spread(60, 37, 101, 1, 100),
       Spread(50, 53, 103, 1, 120.5), 1044, 0.0062500239346795225, TMethod::Normal},
      {"ties_2_vs_2", {1, 2}, {2, 3}, 0.5, 0.4142161782425252, TMethod::Normal},
      {"ties_across_samples",
       {1, 2, 2, 3, 4},
       {2, 3, 3, 5, 6},
       6,
       0.19882894401644247,
       TMethod::Normal},
      {"ties_within_one_sample",
       {5, 5, 6, 7},
       {1, 2, 3, 4},
       16,
       0.029401048190339642,
       TMethod::Normal},
      {"60_vs_60_many_ties", Spread(60, 37, 101, 4, 0), Spread(60, 53, 103, 4, 4), 1333,
       0.014273942119729151, TMethod::Normal},
      {"all_equal", {3, 3, 3}, {3, 3}, 3, 1.0, TMethod::Normal},
  };
}

void PrintTo(const TReference& reference, std::ostream* out) { *out << reference.Name; }

class MannWhitneyReference : public testing::TestWithParam<TReference> {};

TEST_P(MannWhitneyReference, MatchesScipy) {
  const TReference& r = GetParam();
  const auto test = Model::MannWhitneyU(r.X, r.Y);
  EXPECT_DOUBLE_EQ(test.U, r.U);
  EXPECT_NEAR(test.PValue, r.P, 1e-12 + 1e-9 * r.P);
  EXPECT_EQ(test.Method, r.Method);
  // Swapping the samples mirrors U and keeps the two-sided p-value.
  const auto swapped = Model::MannWhitneyU(r.Y, r.X);
  EXPECT_DOUBLE_EQ(swapped.U, double(r.X.size() * r.Y.size()) - r.U);
  EXPECT_NEAR(swapped.PValue, r.P, 1e-12 + 1e-9 * r.P);
}

INSTANTIATE_TEST_SUITE_P(Compare, MannWhitneyReference, testing::ValuesIn(References()),
                         [](const auto& info) { return info.param.Name; });

TEST(CompareStatistics, SmallestPValueIsTheExactTestAtTheExtremes) {
  EXPECT_NEAR(Model::SmallestPValue(2, 2), 1.0 / 3, 1e-15);
  EXPECT_NEAR(Model::SmallestPValue(5, 5), 0.007936507936507936, 1e-15);
  EXPECT_NEAR(Model::SmallestPValue(3, 2), 0.2, 1e-15);
  EXPECT_EQ(Model::SmallestPValue(1, 1), 1.0);
}

TEST(CompareStatistics, MedianOfOddEvenAndUnsortedValues) {
  EXPECT_EQ(Model::Median({3, 1, 2}), 2);
  EXPECT_EQ(Model::Median({4, 1, 3, 2}), 2.5);
  EXPECT_EQ(Model::Median({7, 7}), 7);
  EXPECT_EQ(Model::Median({}), 0);
}

TEST(CompareStatistics, RatioOverAZeroMedian) {
  EXPECT_EQ(Model::RatioOfMedians({0, 0}, {0, 0}), 1);
  EXPECT_TRUE(std::isinf(Model::RatioOfMedians({1, 2}, {0, 0})));
}

// The median of three draws from {20, 20, 30} is 30 with probability 7/27,
// so the ratio to a constant 10 is 2 or 3 and the 95 % interval [2, 3].
TEST(CompareStatistics, BootstrapIntervalOfAKnownDistribution) {
  const auto interval = Model::BootstrapRatioInterval({20, 20, 30}, {10, 10, 10});
  EXPECT_EQ(interval.Low, 2);
  EXPECT_EQ(interval.High, 3);
  const auto equal = Model::BootstrapRatioInterval({5, 5}, {5, 5});
  EXPECT_EQ(equal.Low, 1);
  EXPECT_EQ(equal.High, 1);
}

TEST(CompareStatistics, BootstrapIsReproducibleForASeed) {
  const TValues base{61.2, 58.9, 60.4, 63.0, 59.7};
  const TValues next{66.1, 64.8, 70.2, 65.5, 63.9, 67.0};
  const auto first = Model::BootstrapRatioInterval(next, base);
  const auto second = Model::BootstrapRatioInterval(next, base);
  EXPECT_EQ(first.Low, second.Low);
  EXPECT_EQ(first.High, second.High);
  EXPECT_LT(first.Low, Model::RatioOfMedians(next, base));
  EXPECT_GT(first.High, Model::RatioOfMedians(next, base));
  Model::TBootstrap other;
  other.Seed += 1;
  const auto reseeded = Model::BootstrapRatioInterval(next, base, other);
  EXPECT_TRUE(reseeded.Low != first.Low || reseeded.High != first.High);
}

}  // namespace
