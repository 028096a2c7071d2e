// How long a series goes on. Either exactly the runs asked for, or until the
// median time of a run is known to the precision asked for: its 95 %
// interval within +-P % of the median, or a time limit first. Before the
// measured runs, a fixed number of warm-up runs, or warm-up runs until the
// times stop falling.
//
// The controller decides only from the times it is given, and the clock is
// the caller's, so every rule here is tested on made-up sequences.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "app/result/Series.h"
#include "app/stats/Statistics.h"

namespace Runner {

// A series on precision or on time has at least this many measured runs:
// an interval from a handful of runs taken in a quiet moment would claim a
// precision the next moment does not keep.
inline constexpr int kMinRuns = 20;
// No series has more measured runs than this (--runs's own bound too).
using Model::kMaxRuns;

// The automatic warm-up: the times have settled once a run is not faster
// than the one before it by more than kSettledPercent. The first run has
// nothing to compare with, so at least 2 runs are dropped, and at most
// kMaxWarmup.
inline constexpr double kSettledPercent = 3;
inline constexpr int kMaxWarmup = 10;

// Whether the warm-up runs so far, taking `times` (in order), warmed up the
// benchmark: their times settled, or there are kMaxWarmup of them.
bool WarmupSettled(const std::vector<double>& times);

// The interval the series is judged by: a 95 % interval of the median of
// the measured runs' times (microseconds), in their unit, from `resamples`
// bootstrap resamples. A check on the way takes kQuickResamples, a fifth of
// the cost; the series stops on precision only once the full count agrees,
// and the report's interval is always the full one.
using TMedianInterval =
    std::function<Model::TInterval(const std::vector<double>& times, int resamples)>;
inline constexpr int kQuickResamples = 2000;
inline constexpr int kFullResamples = 10000;

// The precision of a median known to `interval`: its wider side, in percent
// of the median.
double HalfWidthPercent(const Model::TInterval& interval, double median);

struct TSeriesGoal {
  std::optional<int> Runs;  // exactly this many measured runs; none: to precision
  double PrecisionPercent = 2;
  double MaxSeconds = 60;
  std::optional<int> Warmup;  // exactly this many warm-up runs; none: automatic
};

// What the series reached, for the report (Model::TPrecision): its precision
// is not known below kFewestForInterval runs.
using Model::kFewestForInterval;
using Model::TPrecision;
using Model::TStop;

class TSeriesControl {
 public:
  TSeriesControl(const TSeriesGoal& goal, TMedianInterval interval);

  // Whether the next run is a warm-up run.
  [[nodiscard]] bool InWarmup() const;
  // A run has finished, taking `elapsedUs`, `seconds` after the first run
  // began.
  void Add(double elapsedUs, double seconds);
  // Whether the series is over (warm-up runs never end it).
  [[nodiscard]] bool Done();

  [[nodiscard]] int WarmupRuns() const { return static_cast<int>(Warmup_.size()); }
  [[nodiscard]] int MeasuredRuns() const { return static_cast<int>(Times_.size()); }
  // The precision at the latest check; none before the first.
  [[nodiscard]] std::optional<double> LatestPercent() const;
  [[nodiscard]] const TSeriesGoal& Goal() const { return Goal_; }

  [[nodiscard]] TPrecision Result() const;

 private:
  [[nodiscard]] bool CheckDue() const;
  void Check(int resamples);
  [[nodiscard]] bool GoalMet() const;

  TSeriesGoal Goal_;
  TMedianInterval Interval_;
  std::vector<double> Warmup_;
  bool WarmupOver_ = false;
  std::vector<double> Times_;
  double Seconds_ = 0;
  std::optional<Model::TInterval> Latest_;
  bool LatestFull_ = false;    // from kFullResamples
  std::size_t CheckedAt_ = 0;  // measured runs at the latest check
  std::optional<TStop> Stop_;
};

}  // namespace Runner
