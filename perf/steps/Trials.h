// Synthetic histories for the step fit: a level with independent normal
// noise, relative to the level, and at most one step.
#pragma once

#include <cstddef>
#include <cstdint>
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

struct Detection {
  double FoundShare = 0;  // step found within `slack` series, right sign
  double OtherStepsPerTrial = 0;
};

// `trials` histories of `count` series, the step at a uniform position in
// [first, last].
Detection Detect(std::uint64_t seed, int trials, std::size_t count, std::size_t first,
                 std::size_t last, double noise, double stepShare, std::size_t slack);

// Steps found per history of `count` series of pure noise.
double FalseSteps(std::uint64_t seed, int trials, std::size_t count, double noise);

struct Timing {
  double Milliseconds = 0;     // wall time, the median of the repeats
  double CpuMilliseconds = 0;  // the thread's CPU time, the same
  std::size_t Steps = 0;
};

// FindSteps on `count` series of 2 % noise whose level alternates 5 % apart
// every `stepEvery` series (0: never), `repeats` times.
Timing MillisecondsFor(std::uint64_t seed, std::size_t count, std::size_t stepEvery, int repeats);

}  // namespace Steps
