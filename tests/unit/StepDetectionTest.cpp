// The step fit of the results history: the exact segmentation against an
// exhaustive search, then steps found (and not found) in seeded synthetic
// histories, whose noise is drawn the same way on every standard library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/stats/Segmentation.h"
#include "app/stats/StepDetection.h"

namespace History {

// A step in a failure's message, not its bytes.
void PrintTo(const TStep& step, std::ostream* out) {
  *out << "{at " << step.Index << ", " << step.Before << " to " << step.After << "}";
}

}  // namespace History

namespace {

using History::FindSteps;
using History::TSeriesPoint;
using History::TStepFit;

// Standard normal draws by Box-Muller from std::mt19937_64's raw output
// (std::normal_distribution's algorithm is the library's own).
class TNormal {
 public:
  explicit TNormal(std::uint64_t seed) : Generator_(seed) {}
  double operator()() {
    const double radius = std::sqrt(-2 * std::log(Uniform()));
    return radius * std::cos(2 * std::numbers::pi * Uniform());
  }

 private:
  double Uniform() { return (double(Generator_() >> 11) + 0.5) / 9007199254740992.0; }
  std::mt19937_64 Generator_;
};

struct TLevel {
  std::size_t From;  // the first series at this level
  double Share;      // the level, 1 for the first
};

// `count` series of level 1000 * share * (1 + noise * N(0, 1)).
std::vector<TSeriesPoint> Synthetic(std::uint64_t seed, std::size_t count, double noise,
                                    const std::vector<TLevel>& levels = {}) {
  TNormal normal(seed);
  std::vector<TSeriesPoint> series(count);
  for (std::size_t i = 0; i < count; ++i) {
    double share = 1;
    for (const TLevel& level : levels)
      if (i >= level.From) share = level.Share;
    series[i].Median = 1000 * share * (1 + noise * normal());
  }
  return series;
}

// --- The segmentation -------------------------------------------------------

double SquaredDeviations(const std::vector<double>& z, std::size_t first, std::size_t last) {
  double mean = 0;
  for (std::size_t i = first; i < last; ++i) mean += z[i];
  mean /= double(last - first);
  double sum = 0;
  for (std::size_t i = first; i < last; ++i) sum += (z[i] - mean) * (z[i] - mean);
  return sum;
}

// Cost plus penalty of a segmentation, or +inf if a segment next to a step
// is too short (a history too short to split is one segment of any length).
double Objective(const std::vector<double>& z, std::vector<std::size_t> starts, double penalty,
                 std::size_t minSegment) {
  if (starts.empty()) return SquaredDeviations(z, 0, z.size());
  starts.insert(starts.begin(), 0);
  starts.push_back(z.size());
  double total = penalty * double(starts.size() - 2);
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    if (starts[k + 1] < starts[k] + minSegment) return std::numeric_limits<double>::infinity();
    total += SquaredDeviations(z, starts[k], starts[k + 1]);
  }
  return total;
}

// Every end against every start, nothing pruned.
std::vector<std::size_t> ExhaustiveStarts(const std::vector<double>& z, double penalty,
                                          std::size_t minSegment) {
  const std::size_t n = z.size();
  if (n < 2 * minSegment) return {};
  std::vector<double> best(n + 1, std::numeric_limits<double>::infinity());
  std::vector<std::size_t> from(n + 1, 0);
  best[0] = -penalty;
  for (std::size_t t = minSegment; t <= n; ++t)
    for (std::size_t s = 0; s + minSegment <= t; ++s) {
      const double total = best[s] + SquaredDeviations(z, s, t) + penalty;
      if (total < best[t]) {
        best[t] = total;
        from[t] = s;
      }
    }
  std::vector<std::size_t> starts;
  for (std::size_t t = from[n]; t > 0; t = from[t]) starts.insert(starts.begin(), t);
  return starts;
}

TEST(StepSegmentation, FindsTheOptimumOfAnExhaustiveSearch) {
  TNormal normal(7);
  std::mt19937_64 pick(11);
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t n = 1 + pick() % 60;
    const std::size_t minSegment = 1 + pick() % 4;
    const double penalty = 0.5 + double(pick() % 200) / 10;
    // Noise around levels that jump now and then by up to 4 sigma.
    std::vector<double> z(n);
    double level = 0;
    for (double& value : z) {
      if (pick() % 8 == 0) level += double(int(pick() % 9) - 4);
      value = level + normal();
    }
    const std::vector<std::size_t> found = History::OptimalStarts(z, penalty, minSegment);
    const std::vector<std::size_t> expected = ExhaustiveStarts(z, penalty, minSegment);
    SCOPED_TRACE("trial " + std::to_string(trial));
    EXPECT_EQ(found, expected);
    EXPECT_NEAR(Objective(z, found, penalty, minSegment),
                Objective(z, expected, penalty, minSegment), 1e-9);
  }
}

// Segmentations that cost exactly as much (whole numbers, so every cost is
// exact and a tie is one): the one whose last segment starts earliest.
TEST(StepSegmentation, BreaksATieForTheLastSegmentStartingEarliest) {
  const struct {
    std::vector<double> Z;
    double Penalty;
    std::vector<std::size_t> Starts;
  } cases[] = {
      // One segment costs 4, a step at 2 costs 0 + 4: no step...
      {{0, 0, 2, 2}, 4, {}},
      // ... and a step once it costs less.
      {{0, 0, 2, 2}, 3.5, {2}},
      // A step at 2 and one at 3 cost 6 + 1 each, one segment 7.2.
      {{0, 0, 3, 0, 0}, 1, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("penalty " + std::to_string(c.Penalty) + ", " + std::to_string(c.Z.size()) +
                 " values");
    EXPECT_EQ(History::OptimalStarts(c.Z, c.Penalty, 2), c.Starts);
  }
}

// --- Steps found ------------------------------------------------------------

struct TStepCase {
  std::string Name;
  std::size_t Count;
  double Noise;
  std::size_t At;
  double Share;  // the level after the step
};

class StepFound : public testing::TestWithParam<TStepCase> {};

// Three standard errors of a median of `count` normal values.
double Tolerance(double sigma, std::size_t count) {
  return 3 * 1.2533 * sigma / std::sqrt(double(count));
}

TEST_P(StepFound, WhereItHappenedWithItsSize) {
  const TStepCase& c = GetParam();
  const double sigma = 1000 * c.Noise;
  const std::size_t after = c.Count - c.At;
  for (std::uint64_t seed : {1, 2, 3}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const TStepFit fit = FindSteps(Synthetic(seed, c.Count, c.Noise, {{c.At, c.Share}}));
    ASSERT_EQ(fit.Steps.size(), 1u);
    EXPECT_NEAR(double(fit.Steps[0].Index), double(c.At), 2);
    EXPECT_NEAR(fit.Steps[0].Before, 1000, Tolerance(sigma, c.At));
    EXPECT_NEAR(fit.Steps[0].After, 1000 * c.Share, Tolerance(c.Share * sigma, after));
    EXPECT_NEAR(fit.Steps[0].ChangePercent, (c.Share - 1) * 100,
                Tolerance(100 * c.Noise * c.Share, std::min(c.At, after)) * std::sqrt(2.0));
  }
}

INSTANTIATE_TEST_SUITE_P(
    History, StepFound,
    testing::Values(TStepCase{"up_5_percent_in_2_percent_noise", 60, 0.02, 30, 1.05},
                    TStepCase{"down_5_percent_in_2_percent_noise", 60, 0.02, 30, 0.95},
                    TStepCase{"long_history", 1000, 0.02, 700, 1.05},
                    TStepCase{"three_series_after_it", 40, 0.01, 37, 1.10},
                    TStepCase{"three_series_before_it", 40, 0.01, 3, 0.90}),
    [](const testing::TestParamInfo<TStepCase>& info) { return info.param.Name; });

TEST(StepFit, FindsNoStepInPureNoiseAndItsSigma) {
  for (double noise : {0.005, 0.02, 0.05})
    for (std::size_t count : {12, 60, 400})
      for (std::uint64_t seed : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(std::to_string(noise) + " noise, " + std::to_string(count) + " series, seed " +
                     std::to_string(seed));
        const TStepFit fit = FindSteps(Synthetic(seed, count, noise));
        EXPECT_THAT(fit.Steps, testing::IsEmpty());
        if (count == 400) {
          EXPECT_NEAR(fit.Noise, 1000 * noise, 1000 * noise * 0.15);
        }
      }
}

TEST(StepFit, NeedsTwiceTheShortestSegment) {
  // A doubling is a step in any noise, once there are 3 series on each side.
  std::vector<TSeriesPoint> series;
  for (double median : {100.0, 101.0, 99.0, 200.0, 202.0}) series.push_back({median});
  for (std::size_t count = 0; count <= 5; ++count) {
    const std::vector<TSeriesPoint> few(series.begin(), series.begin() + std::ptrdiff_t(count));
    EXPECT_THAT(FindSteps(few).Steps, testing::IsEmpty()) << count << " series";
  }
  series.push_back({198.0});
  const TStepFit fit = FindSteps(series);
  ASSERT_EQ(fit.Steps.size(), 1u);
  EXPECT_EQ(fit.Steps[0].Index, 3u);
  EXPECT_DOUBLE_EQ(fit.Steps[0].Before, 100);
  EXPECT_DOUBLE_EQ(fit.Steps[0].After, 200);
  EXPECT_DOUBLE_EQ(fit.Steps[0].ChangePercent, 100);
}

TEST(StepFit, TakesALoneBadSeriesForNoStep) {
  for (std::size_t at : {0, 1, 30, 58, 59})
    for (double factor : {0.3, 0.8, 1.2, 3.0}) {
      std::vector<TSeriesPoint> series = Synthetic(4, 60, 0.02);
      series[at].Median *= factor;
      EXPECT_THAT(FindSteps(series).Steps, testing::IsEmpty())
          << "series " << at << " times " << factor;
    }
}

TEST(StepFit, FindsBothStepsOfAnExcursionAndOfAStaircase) {
  struct TCase {
    double Middle;
    double Last;
  };
  for (const TCase c : {TCase{1.05, 1.0}, TCase{0.95, 1.0}, TCase{1.05, 1.10}}) {
    const TStepFit fit = FindSteps(Synthetic(5, 60, 0.02, {{20, c.Middle}, {40, c.Last}}));
    ASSERT_EQ(fit.Steps.size(), 2u) << c.Middle << " then " << c.Last;
    EXPECT_NEAR(double(fit.Steps[0].Index), 20, 2);
    EXPECT_NEAR(double(fit.Steps[1].Index), 40, 2);
    EXPECT_NEAR(fit.Steps[0].ChangePercent, (c.Middle - 1) * 100, 2);
    EXPECT_NEAR(fit.Steps[1].ChangePercent, (c.Last / c.Middle - 1) * 100, 2);
  }
}

// A drift is no step while it changes the level by less than the noise
// over the whole history; past that the fit follows it up a staircase,
// never down.
TEST(StepFit, FollowsADriftOnlyInItsDirection) {
  auto drifting = [](double total) {
    std::vector<TSeriesPoint> series = Synthetic(6, 100, 0.02);
    for (std::size_t i = 0; i < series.size(); ++i)
      series[i].Median *= 1 + total * double(i) / double(series.size() - 1);
    return FindSteps(series);
  };
  EXPECT_THAT(drifting(0.01).Steps, testing::IsEmpty());
  const TStepFit steep = drifting(0.30);
  EXPECT_GE(steep.Steps.size(), 2u);
  for (const History::TStep& step : steep.Steps) EXPECT_GT(step.ChangePercent, 0);
}

TEST(StepFit, FindsAStepInValuesWithoutScatter) {
  std::vector<TSeriesPoint> series(20, TSeriesPoint{100});
  for (std::size_t i = 10; i < series.size(); ++i) series[i].Median = 101;
  const TStepFit fit = FindSteps(series);
  ASSERT_EQ(fit.Steps.size(), 1u);
  EXPECT_EQ(fit.Steps[0].Index, 10u);
  EXPECT_DOUBLE_EQ(fit.Steps[0].ChangePercent, 1);

  EXPECT_THAT(FindSteps(std::vector<TSeriesPoint>(20, TSeriesPoint{0})).Steps, testing::IsEmpty());
}

// The series' own intervals set a floor to the noise: a step that the
// values' scatter shows plainly is none when each series is that uncertain.
TEST(StepFit, TrustsNoStepWithinTheSeriesOwnIntervals) {
  std::vector<TSeriesPoint> series = Synthetic(8, 60, 0.002, {{30, 1.03}});
  ASSERT_EQ(FindSteps(series).Steps.size(), 1u);
  for (TSeriesPoint& point : series) {
    point.Low = point.Median * 0.9;
    point.High = point.Median * 1.1;
  }
  const TStepFit fit = FindSteps(series);
  EXPECT_THAT(fit.Steps, testing::IsEmpty());
  EXPECT_NEAR(fit.Noise, 1000 * 0.1 / 1.96, 3);
}

// --- Values counted in a quantum ----------------------------------------------

constexpr double kMicrosecond = 0.001;  // the quantum of a phase, in ms

// A phase as the page charts it: each series the median, in ms, of 10 to
// 100 runs counted in whole microseconds, its runs scattering `runNoise` us
// around the series' level: `level(i)` us.
template <class TLevelOf>
std::vector<TSeriesPoint> Quantised(std::uint64_t seed, std::size_t count, double runNoise,
                                    TLevelOf level) {
  TNormal normal(seed);
  std::mt19937_64 pick(seed);
  std::vector<TSeriesPoint> series(count);
  std::vector<double> runs;
  for (std::size_t i = 0; i < count; ++i) {
    runs.resize(10 + pick() % 91);
    for (double& run : runs) run = std::round(level(i) + runNoise * normal());
    std::sort(runs.begin(), runs.end());
    const std::size_t half = runs.size() / 2;
    const double us = runs.size() % 2 == 1 ? runs[half] : (runs[half - 1] + runs[half]) / 2;
    series[i].Median = us * kMicrosecond;
  }
  return series;
}

struct TQuantisedCase {
  std::string Name;
  double RunNoise;  // us
  double From;      // the level at the first series, us
  double To;        // at the last, in a straight line unless StepAt is set
  std::size_t StepAt = 0;
};

// Medians that sit on one microsecond, flip between two, or stay on one for
// hundreds of series and then on the next while the level moves by a
// fraction of one: what rounding does, never a step.
TEST(StepFit, TakesWhatRoundingToTheQuantumDoesForNoStep) {
  const TQuantisedCase cases[] = {
      {"on a quantum, runs 0.3 us apart", 0.3, 15, 15},
      {"between two quanta, runs 0.3 us apart", 0.3, 15.5, 15.5},
      {"a sliver across the middle, runs 0.2 us apart", 0.2, 15.45, 15.55},
      {"a sliver across the middle, runs 1 us apart", 1, 15.4, 15.6},
      {"a sliver, at once, after 400 series", 0.2, 15.47, 15.53, 400},
      {"runs 1.5 us apart", 1.5, 15, 15},
  };
  for (const TQuantisedCase& c : cases)
    for (std::size_t count : {30, 3000})
      for (std::uint64_t seed : {1, 2, 3}) {
        SCOPED_TRACE(c.Name + ", " + std::to_string(count) + " series, seed " +
                     std::to_string(seed));
        const auto level = [&](std::size_t i) {
          if (c.StepAt > 0) return i >= c.StepAt * count / 3000 ? c.To : c.From;
          return c.From + (c.To - c.From) * double(i) / double(count - 1);
        };
        const TStepFit fit = FindSteps(Quantised(seed, count, c.RunNoise, level), kMicrosecond);
        EXPECT_THAT(fit.Steps, testing::IsEmpty());
        EXPECT_GE(fit.Noise, kMicrosecond / std::sqrt(12.0));
      }
}

// A step of a few quanta shows as plainly on rounded values as on any.
TEST(StepFit, FindsAStepOfAFewQuanta) {
  const TQuantisedCase cases[] = {
      {"up 2 us, runs 0.3 us apart", 0.3, 15, 17, 40},
      {"down 2 us, runs 0.3 us apart", 0.3, 15, 13, 40},
      {"up 3 us, runs 1.5 us apart", 1.5, 15, 18, 40},
      {"down 2 us, 5 series before the newest", 0.3, 15, 13, 55},
  };
  for (const TQuantisedCase& c : cases)
    for (std::uint64_t seed : {1, 2, 3}) {
      SCOPED_TRACE(c.Name + ", seed " + std::to_string(seed));
      const auto level = [&](std::size_t i) { return i >= c.StepAt ? c.To : c.From; };
      const TStepFit fit = FindSteps(Quantised(seed, 60, c.RunNoise, level), kMicrosecond);
      ASSERT_EQ(fit.Steps.size(), 1u);
      EXPECT_NEAR(double(fit.Steps[0].Index), double(c.StepAt), 2);
      EXPECT_NEAR(fit.Steps[0].After - fit.Steps[0].Before, (c.To - c.From) * kMicrosecond,
                  kMicrosecond);
    }
}

TEST(StepFit, RefusesAQuantumThatIsNoResolution) {
  const std::vector<TSeriesPoint> series = Synthetic(9, 10, 0.02);
  for (double quantum :
       {-0.001, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
    EXPECT_THROW(FindSteps(series, quantum), std::invalid_argument) << quantum;
}

TEST(StepFit, NamesTheSeriesWhoseValuesAreUnusable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct TCase {
    TSeriesPoint Point;
    std::string Says;
  };
  for (const TCase& c :
       {TCase{{nan}, "median is not finite"}, TCase{{inf}, "median is not finite"},
        TCase{{100, 90, nan}, "only one end"}, TCase{{100, nan, 110}, "only one end"},
        TCase{{100, 110, 90}, "reversed"}, TCase{{100, -inf, 110}, "not finite"}}) {
    std::vector<TSeriesPoint> series = Synthetic(9, 10, 0.02);
    series[4] = c.Point;
    try {
      FindSteps(series);
      ADD_FAILURE() << "no error for " << c.Says;
    } catch (const std::invalid_argument& error) {
      EXPECT_THAT(error.what(), testing::StartsWith("series 4: "));
      EXPECT_THAT(error.what(), testing::HasSubstr(c.Says));
    }
  }
}

}  // namespace
