// The comparison between series: Student's t against values known in
// closed form (df 1 is Cauchy's distribution, df 2 has F(t) = 1/2 +
// t / (2 sqrt(2 + t^2))) and against the printed tables' quantiles, and the
// verdict that series of a drifting machine get.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/stats/SeriesSpread.h"

namespace {

using Model::SeriesDifference;
using Model::StudentQuantile;
using Model::StudentTwoSidedP;

TEST(SeriesSpread, StudentsTMatchesClosedFormsAndTables) {
  struct Case {
    double T, Df, P;
  };
  const std::vector<Case> pValues{
      {1, 1, 0.5},                      // Cauchy: P(|T| > 1) = 1/2
      {std::tan(0.45 * M_PI), 1, 0.1},  // P(|T| > tan(0.45 pi)) = 0.1
      {2, 2, 1 - 2 / std::sqrt(6.0)},   // df 2 closed form
      {-2, 2, 1 - 2 / std::sqrt(6.0)},  // two-sided: the sign does not matter
      {0, 7, 1},
      {2.2281388519649, 10, 0.05},
      {1e6, 3, 0},
  };
  for (const Case& c : pValues)
    EXPECT_NEAR(StudentTwoSidedP(c.T, c.Df), c.P, 1e-9) << "t " << c.T << " df " << c.Df;
  EXPECT_EQ(StudentTwoSidedP(INFINITY, 3), 0);
  EXPECT_EQ(StudentTwoSidedP(NAN, 3), 1);

  const std::vector<Case> quantiles{{12.706204736175, 1, 0.975}, {4.302652729696, 2, 0.975},
                                    {2.776445105198, 4, 0.975},  {2.228138851965, 10, 0.975},
                                    {2.042272456301, 30, 0.975}, {4.032142983557, 5, 0.995},
                                    {-2.776445105198, 4, 0.025}, {0, 9, 0.5}};
  for (const Case& c : quantiles)
    EXPECT_NEAR(StudentQuantile(c.P, c.Df), c.T, 1e-8) << "q " << c.P << " df " << c.Df;
}

// Series drawn as a drifting machine gives them: each series' median off
// by a factor of its own, lognormal with the given spread.
std::vector<double> Drifting(std::size_t count, double level, double spread, unsigned seed) {
  std::mt19937_64 generator(seed);
  std::normal_distribution<double> drift(0, spread);
  std::vector<double> medians;
  for (std::size_t i = 0; i < count; ++i) medians.push_back(level * std::exp(drift(generator)));
  return medians;
}

// A new series one more draw of its history's drift is no difference, at
// the rate alpha promises (the prediction interval); a shift of a few
// spreads is found; with one series a side nothing can be said.
TEST(SeriesSpread, JudgesANewSeriesAgainstTheSpreadOfItsHistory) {
  int falseAlarms = 0;
  int found = 0;
  constexpr int kTrials = 2000;
  for (int trial = 0; trial < kTrials; ++trial) {
    const std::vector<double> history = Drifting(20, 100, 0.1, 2 * trial + 1);
    const std::vector<double> same = Drifting(1, 100, 0.1, 2 * trial + 2);
    const std::vector<double> slower = Drifting(1, 150, 0.1, 2 * trial + 2);
    falseAlarms += SeriesDifference(history, same, 0.95).PValue < 0.05;
    found += SeriesDifference(history, slower, 0.95).RatioInterval.Low > 1;
  }
  // 5 % expected: 100 of 2000, its binomial spread about 10.
  EXPECT_NEAR(falseAlarms, 100, 40);
  EXPECT_GT(found, kTrials * 0.9);

  const auto one = SeriesDifference({100}, {150}, 0.95);
  EXPECT_EQ(one.PValue, 1);
  EXPECT_EQ(one.RatioInterval.Low, 1);
  EXPECT_EQ(one.RatioInterval.High, 1);
}

TEST(SeriesSpread, IntervalIsThePredictionIntervalOfOneMoreSeries) {
  const std::vector<double> history{90, 100, 110, 95, 105};
  const auto difference = SeriesDifference(history, {120}, 0.95);
  double mean = 0;
  for (double m : history) mean += std::log(m) / 5;
  double squares = 0;
  for (double m : history) squares += std::pow(std::log(m) - mean, 2);
  const double error = std::sqrt(squares / 4 * (1 + 1.0 / 5));
  const double margin = 2.776445105198 * error;
  EXPECT_DOUBLE_EQ(difference.DegreesOfFreedom, 4);
  EXPECT_NEAR(difference.Ratio, 120 / std::exp(mean), 1e-12);
  EXPECT_NEAR(difference.RatioInterval.Low, 120 / std::exp(mean) / std::exp(margin), 1e-9);
  EXPECT_NEAR(difference.RatioInterval.High, 120 / std::exp(mean) * std::exp(margin), 1e-9);
  EXPECT_NEAR(difference.T, (std::log(120) - mean) / error, 1e-12);
  EXPECT_NEAR(difference.PValue, StudentTwoSidedP(difference.T, 4), 1e-15);
}

TEST(SeriesSpread, DegenerateInputs) {
  struct Case {
    std::string Name;
    std::vector<double> Base, New;
    double P, Low, High;
  };
  const std::vector<Case> cases{
      {"no series", {}, {1, 2}, 1, 1, 1},
      {"two in all", {1}, {2}, 1, 1, 1},
      {"a median of 0", {0, 1, 2}, {2}, 1, 1, 1},
      {"not finite", {1, INFINITY, 2}, {2}, 1, 1, 1},
      {"constant, the same", {5, 5, 5}, {5}, 1, 1, 1},
      {"constant, apart", {5, 5, 5}, {10, 10}, 0, 2, 2},
  };
  for (const Case& c : cases) {
    const auto d = SeriesDifference(c.Base, c.New, 0.95);
    EXPECT_EQ(d.PValue, c.P) << c.Name;
    EXPECT_DOUBLE_EQ(d.RatioInterval.Low, c.Low) << c.Name;
    EXPECT_DOUBLE_EQ(d.RatioInterval.High, c.High) << c.Name;
  }
}

TEST(SeriesSpread, MediansOfSeriesCutAtTheirRuns) {
  const std::vector<double> runs{1, 2, 3, 10, 30, 20, 7};
  EXPECT_EQ(Model::SeriesMedians(runs, {3, 3, 1}), (std::vector<double>{2, 20, 7}));
  EXPECT_TRUE(Model::SeriesMedians(runs, {3, 3}).empty());
  EXPECT_TRUE(Model::SeriesMedians(runs, {3, 0, 4}).empty());
}

}  // namespace
