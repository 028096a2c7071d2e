// How long kolmira-bench's series goes on, on made-up times: the automatic
// warm-up and its bound, exactly --runs, stopping on precision (never on a
// quick check alone, never before the minimum of runs) and on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/runner/Precision.h"
#include "app/stats/Statistics.h"

namespace {

using Runner::TSeriesControl;
using Runner::TSeriesGoal;
using Runner::TStop;

// An interval of the median whose half-width is `percent(n, resamples)` %
// of it, recording each call.
struct TFakeInterval {
  std::function<double(std::size_t, int)> Percent;
  std::vector<int> Calls;  // the resamples of each call

  Runner::TMedianInterval Function() {
    return [this](const std::vector<double>& times, int resamples) {
      Calls.push_back(resamples);
      const double median = Model::Median(times);
      const double half = median * Percent(times.size(), resamples) / 100;
      return Model::TInterval{median - half, median + half};
    };
  }
};

// Feeds runs of `time` us, `step` s apart, until the series is done (or a
// bound no series should reach).
void RunSeries(TSeriesControl& series, double step = 0.05, double time = 40000) {
  double seconds = 0;
  for (int i = 0; i < 1000000 && !series.Done(); ++i) series.Add(time, seconds += step);
}

TEST(Precision, TheAutomaticWarmupEndsWhenARunIsNoLongerFasterOrAtItsBound) {
  struct TCase {
    std::vector<double> Times;
    int Warmup;  // runs the warm-up takes
  };
  const std::vector<TCase> cases{
      {{100, 100}, 2},                     // nothing to warm up: the first run, and one to show it
      {{100, 120}, 2},                     // slower is settled too
      {{100, 97.5, 97.5}, 2},              // less than 3 % faster is within the rule
      {{100, 96.5, 96.5}, 3},              // more is not
      {{200, 150, 120, 100, 101, 99}, 5},  // falling, then flat
      {{100, 60, 100, 100}, 3},            // a fast run among the first is not a trend
      {{100, 90, 81, 73, 66, 59, 53, 48, 43, 39, 35, 31}, 10},  // still falling: the bound
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Times));
    TFakeInterval interval{[](std::size_t, int) { return 1.0; }, {}};
    TSeriesControl series({}, interval.Function());
    int warmup = 0;
    for (double time : c.Times) {
      if (!series.InWarmup()) break;
      series.Add(time, 0);
      ++warmup;
    }
    EXPECT_EQ(warmup, c.Warmup);
    EXPECT_EQ(series.WarmupRuns(), c.Warmup);
    EXPECT_FALSE(series.InWarmup());
    EXPECT_EQ(series.MeasuredRuns(), 0);
  }
}

TEST(Precision, RunsAndWarmupGivenAreExactAndCostNoCheckOnTheWay) {
  TFakeInterval interval{[](std::size_t, int) { return 50.0; }, {}};
  TSeriesControl series({.Runs = 7, .Warmup = 3}, interval.Function());
  int warmup = 0;
  while (!series.Done()) {
    warmup += series.InWarmup();
    series.Add(40000, 0);
  }
  EXPECT_EQ(warmup, 3);
  EXPECT_EQ(series.MeasuredRuns(), 7);
  EXPECT_TRUE(interval.Calls.empty());
  const Runner::TPrecision result = series.Result();
  EXPECT_EQ(result.Stop, TStop::Runs);
  EXPECT_FALSE(result.GoalPercent);
  EXPECT_FALSE(result.WarmupAutomatic);
  EXPECT_TRUE(result.Reached()) << "no goal to miss";
  ASSERT_TRUE(result.ReachedPercent);
  EXPECT_DOUBLE_EQ(*result.ReachedPercent, 50);
  EXPECT_EQ(interval.Calls, std::vector<int>{Runner::kFullResamples});

  TSeriesControl two({.Runs = 2, .Warmup = 0}, interval.Function());
  RunSeries(two);
  EXPECT_EQ(two.MeasuredRuns(), 2);
  EXPECT_FALSE(two.Result().IntervalUs) << "two runs give no interval";
}

// Half-width 20 % / sqrt(n): +-2 % from 100 runs on.
TEST(Precision, StopsOnceTheFullIntervalIsWithinTheGoal) {
  TFakeInterval interval{[](std::size_t n, int) { return 20 / std::sqrt(double(n)); }, {}};
  TSeriesControl series(
      {.Runs = std::nullopt, .PrecisionPercent = 2, .MaxSeconds = 1000, .Warmup = 0},
      interval.Function());
  RunSeries(series);
  const Runner::TPrecision result = series.Result();
  EXPECT_EQ(result.Stop, TStop::Precision);
  EXPECT_TRUE(result.Reached());
  EXPECT_LE(*result.ReachedPercent, 2);
  // Checked every 5 % more runs at most, so stopped within 5 % of it.
  EXPECT_GE(result.Runs, 100);
  EXPECT_LE(result.Runs, 105);
  EXPECT_EQ(interval.Calls.back(), Runner::kFullResamples);
  EXPECT_EQ(interval.Calls.size() - 1,
            static_cast<std::size_t>(
                std::count(interval.Calls.begin(), interval.Calls.end(), Runner::kQuickResamples)))
      << "quick checks on the way, one full one to stop";
  EXPECT_NEAR(result.Seconds, result.Runs * 0.05, 1e-9);
}

TEST(Precision, AQuickCheckWithinTheGoalDoesNotStopTheSeriesAlone) {
  TFakeInterval interval{
      [](std::size_t, int resamples) { return resamples < Runner::kFullResamples ? 1.5 : 2.5; },
      {}};
  TSeriesControl series({.Runs = std::nullopt, .PrecisionPercent = 2, .MaxSeconds = 5, .Warmup = 0},
                        interval.Function());
  RunSeries(series, 0.125);
  const Runner::TPrecision result = series.Result();
  EXPECT_EQ(result.Stop, TStop::Time);
  EXPECT_FALSE(result.Reached());
  EXPECT_DOUBLE_EQ(*result.ReachedPercent, 2.5) << "the report's interval is the full one";
  EXPECT_EQ(result.Runs, 40);
}

TEST(Precision, TheTimeLimitAndTheGoalWaitForTheMinimumOfRuns) {
  // Out of time after 5 runs, and every interval within the goal from the
  // first: both wait for kMinRuns.
  for (const double percent : {50.0, 0.0}) {
    SCOPED_TRACE(percent);
    TFakeInterval interval{[percent](std::size_t, int) { return percent; }, {}};
    TSeriesControl series(
        {.Runs = std::nullopt, .PrecisionPercent = 2, .MaxSeconds = 0.5, .Warmup = 0},
        interval.Function());
    RunSeries(series, 0.1);
    EXPECT_EQ(series.MeasuredRuns(), Runner::kMinRuns);
    EXPECT_EQ(series.Result().Stop, percent > 2 ? TStop::Time : TStop::Precision);
  }
}

TEST(Precision, TheHalfWidthIsTheWiderSideInPercentOfTheMedian) {
  EXPECT_DOUBLE_EQ(Runner::HalfWidthPercent({90, 104}, 100), 10);
  EXPECT_DOUBLE_EQ(Runner::HalfWidthPercent({98, 106}, 100), 6);
  EXPECT_DOUBLE_EQ(Runner::HalfWidthPercent({0, 0}, 0), 0);
}

}  // namespace
