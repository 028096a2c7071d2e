/*
 * Makes synthetic histories from seeded random numbers, runs the step fit on them and turns the
 * steps it reports into rates, distances and times. Each experiment creates one Normal from its
 * seed and passes it through all its histories, so a figure repeats for the same seed, but one
 * added or reordered draw changes everything after it. Detect chooses a position, has the
 * generator put a step there and compares the fit with it; FalseSteps does the same without a
 * step. The timing fits one fixed history repeatedly.
 */
#include "Trials.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>

#include "app/stats/Summary.h"

namespace Steps {
namespace {

// CPU time of the calling thread alone; work done on other threads would not show up.
double ThreadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}  // namespace

// The added half keeps the result above 0, whose logarithm would be infinite. At the very top the
// sum rounds to 2^53, so exactly 1 is possible.
double Normal::Uniform() {
  return (double(generator_() >> 11) + 0.5) / 9007199254740992.0;  // 2^53
}

// Box-Muller: two uniform numbers give two independent normal ones, and the second is kept for the
// next call.
double Normal::operator()() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  // Separate statements fix which uniform number goes where; within one expression the order would
  // be unspecified and the same seed could give other histories.
  const double radius = std::sqrt(-2 * std::log(Uniform()));
  const double angle = 2 * std::numbers::pi * Uniform();
  spare_ = radius * std::sin(angle);
  hasSpare_ = true;
  return radius * std::cos(angle);
}

// The cap handles a uniform number of exactly 1, which would otherwise give `count` itself.
std::size_t Normal::Below(std::size_t count) {
  return std::min(count - 1, std::size_t(Uniform() * double(count)));
}

// The step lasts from `stepAt` to the end: a share of 0.05 lifts 1000 to 1050, and the noise grows
// with it. A `stepAt` of `count` or more means no step.
std::vector<History::TSeriesPoint> Series(Normal& normal, std::size_t count, double noise,
                                          std::size_t stepAt, double stepShare) {
  std::vector<History::TSeriesPoint> series(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double level = i >= stepAt ? 1000 * (1 + stepShare) : 1000;
    series[i].Median = level * (1 + noise * normal());
  }
  return series;
}

// The median of the runs with the page's distribution-free 95 % interval,
// the order statistics n/2 -+ 0.98 sqrt(n) (HistoryReport.cpp).
History::TSeriesPoint MedianPoint(std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  History::TSeriesPoint point{Model::Median(ms)};
  const double n = double(ms.size());
  const double half = 0.98 * std::sqrt(n);
  // Signed, so that a bound before the first run shows as negative. For 100 runs the bounds are
  // indices 40 and 59; with three runs or fewer they fall outside and the point keeps its default
  // interval.
  const auto low = std::ptrdiff_t(std::floor(n / 2 - half));
  const auto high = std::ptrdiff_t(std::ceil(n / 2 + half)) - 1;
  if (low >= 0 && high < std::ptrdiff_t(ms.size())) {
    point.Low = ms[std::size_t(low)];
    point.High = ms[std::size_t(high)];
  }
  return point;
}

std::vector<History::TSeriesPoint> PhaseSeries(Normal& normal, std::size_t count,
                                               const PhaseModel& model, std::size_t stepAt,
                                               double stepShare) {
  std::vector<History::TSeriesPoint> series(count);
  std::vector<double> ms;
  for (std::size_t i = 0; i < count; ++i) {
    const double step = i >= stepAt ? 1 + stepShare : 1;
    const double level = model.LevelUs * step * (1 + model.SeriesNoise * normal());
    // The added 1 makes MaxRuns reachable: 10..100 runs draw from 91 values.
    ms.resize(model.MinRuns + normal.Below(model.MaxRuns - model.MinRuns + 1));
    // Rounding comes before the division, as a clock counting whole microseconds would do it: 15.7
    // us becomes 16 and then 0.016 ms.
    for (double& run : ms)
      run = std::max(0.0, std::round(level + model.RunNoiseUs * normal())) / 1000;
    series[i] = MedianPoint(ms);
  }
  return series;
}

Generator Relative(double noise) {
  return [noise](Normal& normal, std::size_t count, std::size_t stepAt, double stepShare) {
    return Series(normal, count, noise, stepAt, stepShare);
  };
}

Detection Detect(std::uint64_t seed, int trials, const Trial& trial, const Generator& generate) {
  Normal normal(seed);
  int found = 0;
  int others = 0;
  std::vector<double> distances;
  for (int t = 0; t < trials; ++t) {
    // Both ends are inclusive; equal ends always give that position.
    const std::size_t at = trial.First + normal.Below(trial.Last - trial.First + 1);
    const History::TStepFit fit =
        History::FindSteps(generate(normal, trial.Count, at, trial.StepShare), trial.Quantum);
    bool hit = false;
    // A history without any step of the right sign keeps this value, so misses push the median
    // distance up instead of dropping out of it.
    double nearest = double(trial.Count);
    for (const History::TStep& step : fit.Steps) {
      const std::size_t distance = step.Index > at ? step.Index - at : at - step.Index;
      const bool sameSign = (step.ChangePercent > 0) == (trial.StepShare > 0);
      if (sameSign) nearest = std::min(nearest, double(distance));
      // Only one step per history can be the hit. With a rise at 30 and a slack of 3, a fit of
      // +31, -33 and +50 gives one hit and two others.
      if (!hit && distance <= trial.Slack && sameSign)
        hit = true;
      else
        ++others;
    }
    found += hit ? 1 : 0;
    distances.push_back(nearest);
  }
  return {double(found) / trials, double(others) / trials, Model::Median(std::move(distances))};
}

// Passing `count` as the step's position leaves each history at one level, so whatever the fit
// reports is false.
double FalseSteps(std::uint64_t seed, int trials, std::size_t count, const Generator& generate,
                  double quantum) {
  Normal normal(seed);
  long steps = 0;
  for (int trial = 0; trial < trials; ++trial)
    steps += long(History::FindSteps(generate(normal, count, count, 0), quantum).Steps.size());
  return double(steps) / trials;
}

Timing MillisecondsFor(std::uint64_t seed, std::size_t count, std::size_t stepEvery, int repeats) {
  Normal normal(seed);
  std::vector<History::TSeriesPoint> series = Series(normal, count, 0.02, count, 0);
  // Alternate levels 5 % apart, every `stepEvery` series (0: none).
  if (stepEvery > 0)
    for (std::size_t i = 0; i < count; ++i)
      if (i / stepEvery % 2 == 1) series[i].Median *= 1.05;
  std::vector<double> wall;
  std::vector<double> cpu;
  std::size_t steps = 0;
  for (int r = 0; r < repeats; ++r) {
    // The CPU clock is read outside the wall clock on both sides, so its interval includes the
    // wall clock's own calls.
    const double cpuStart = ThreadMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    steps = History::FindSteps(series).Steps.size();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    cpu.push_back(ThreadMilliseconds() - cpuStart);
    wall.push_back(took.count());
  }
  // Sorted separately, so the two medians may come from different repeats. At least one repeat is
  // required.
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[wall.size() / 2], cpu[cpu.size() / 2], steps};
}

}  // namespace Steps
