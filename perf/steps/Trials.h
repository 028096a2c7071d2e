// Synthetic histories for the step fit: a level with independent normal
// noise, relative to the level, and at most one step; or a phase timed in
// whole microseconds, each series the median of its runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "app/stats/StepDetection.h"

namespace Steps {

// Standard normal draws by Box-Muller from std::mt19937_64's raw output,
// whose sequence the standard fixes: the same figures on any library.
class Normal {
 public:
  explicit Normal(std::uint64_t seed) : generator_(seed) {}
  double operator()();
  std::size_t Below(std::size_t count);  // uniform in [0, count)

 private:
  double Uniform();  // in (0, 1)
  std::mt19937_64 generator_;
  double spare_ = 0;
  bool hasSpare_ = false;
};

// `count` series at level 1000 * (1 + noise * N(0, 1)); from `stepAt` on the
// level is 1 + stepShare times that.
std::vector<History::TSeriesPoint> Series(Normal& normal, std::size_t count, double noise,
                                          std::size_t stepAt, double stepShare);

// A phase as the history page charts it: each series' own level is
// LevelUs * (1 + SeriesNoise * N(0, 1)) (times 1 + stepShare from the step
// on), each of its MinRuns..MaxRuns runs (uniform) that plus RunNoiseUs *
// N(0, 1) counted in whole microseconds (at least 0), and its point the
// runs' median in milliseconds with the interval the page gives it.
struct PhaseModel {
  double LevelUs = 15.3;  // between two quanta, as a real level is
  double SeriesNoise = 0.01;
  double RunNoiseUs = 1;
  std::size_t MinRuns = 10;
  std::size_t MaxRuns = 100;
};

std::vector<History::TSeriesPoint> PhaseSeries(Normal& normal, std::size_t count,
                                               const PhaseModel& model, std::size_t stepAt,
                                               double stepShare);

// One history of `count` series, the step (of stepShare) from `stepAt` on.
using Generator = std::function<std::vector<History::TSeriesPoint>(
    Normal& normal, std::size_t count, std::size_t stepAt, double stepShare)>;

// The generator of Series at `noise`.
Generator Relative(double noise);

struct Detection {
  double FoundShare = 0;  // step found within `slack` series, right sign
  double OtherStepsPerTrial = 0;
  // The distance from the step to the nearest found step of the right sign,
  // the median over the histories (those without one count as farthest).
  double MedianDistance = 0;
};

// `trials` histories of `count` series, the step at a uniform position in
// [first, last], fitted with `quantum`.
struct Trial {
  std::size_t Count = 0;
  std::size_t First = 0;
  std::size_t Last = 0;
  double StepShare = 0;
  std::size_t Slack = 0;
  double Quantum = 0;
};
Detection Detect(std::uint64_t seed, int trials, const Trial& trial, const Generator& generate);

// Steps found per history of `count` series without a step, fitted with
// `quantum`.
double FalseSteps(std::uint64_t seed, int trials, std::size_t count, const Generator& generate,
                  double quantum = 0);

struct Timing {
  double Milliseconds = 0;     // wall time, the median of the repeats
  double CpuMilliseconds = 0;  // the thread's CPU time, the same
  std::size_t Steps = 0;
};

// FindSteps on `count` series of 2 % noise whose level alternates 5 % apart
// every `stepEvery` series (0: never), `repeats` times.
Timing MillisecondsFor(std::uint64_t seed, std::size_t count, std::size_t stepEvery, int repeats);

}  // namespace Steps
