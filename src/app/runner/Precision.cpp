/*
 * Decides when a series has been measured enough. The caller passes each run to Add and asks Done
 * whether to stop; runs go to the warmup until it is over, and only later ones count as measured.
 * Quick interval checks along the way show when the goal seems near, and a full one confirms it
 * before the series ends. The latest interval, its quality and the run count it covers change
 * together in Check.
 */
#include "app/runner/Precision.h"

#include <algorithm>
#include <utility>

namespace Runner {

bool WarmupSettled(const std::vector<double>& times) {
  const std::size_t n = times.size();
  if (n >= static_cast<std::size_t>(kMaxWarmup)) return true;
  if (n < 2) return false;
  // Settled once the newest run is no longer clearly faster than the one before; a slower run
  // settles it too. Were kSettledPercent 5, 96 after 100 would settle and 94 would not.
  return times[n - 1] >= times[n - 2] * (1 - kSettledPercent / 100);
}

double HalfWidthPercent(const Model::TInterval& interval, double median) {
  if (median <= 0) return 0;
  // The wider side counts: a median of 100 in 98 .. 103 gives 3 %.
  return std::max(interval.High - median, median - interval.Low) / median * 100;
}

// An unset Warmup differs from 0, so the automatic warmup starts out as not over.
TSeriesControl::TSeriesControl(const TSeriesGoal& goal, TMedianInterval interval)
    : Goal_(goal), Interval_(std::move(interval)), WarmupOver_(goal.Warmup == 0) {}

bool TSeriesControl::InWarmup() const { return !WarmupOver_; }

void TSeriesControl::Add(double elapsedUs, double seconds) {
  Seconds_ = seconds;
  if (!WarmupOver_) {
    Warmup_.push_back(elapsedUs);
    WarmupOver_ = Goal_.Warmup ? WarmupRuns() >= *Goal_.Warmup : WarmupSettled(Warmup_);
    return;
  }
  Times_.push_back(elapsedUs);
  if (!Goal_.Runs && CheckDue()) Check(kQuickResamples);
}

// Every run at first; later every 5 % more runs, so that the checks cost a
// bounded share of the series however long it gets.
bool TSeriesControl::CheckDue() const {
  const std::size_t n = Times_.size();
  if (n < static_cast<std::size_t>(kMinRuns)) return false;
  // The division is whole: up to 39 runs every run is checked, at 100 runs every fifth.
  return n - CheckedAt_ >= std::max<std::size_t>(1, n / 20);
}

void TSeriesControl::Check(int resamples) {
  Latest_ = Interval_(Times_, resamples);
  LatestFull_ = resamples >= kFullResamples;
  CheckedAt_ = Times_.size();
}

std::optional<double> TSeriesControl::LatestPercent() const {
  if (!Latest_) return std::nullopt;
  return HalfWidthPercent(*Latest_, Model::Median(Times_));
}

bool TSeriesControl::GoalMet() const {
  const std::optional<double> percent = LatestPercent();
  return percent && *percent <= Goal_.PrecisionPercent;
}

bool TSeriesControl::Done() {
  if (Stop_) return true;
  if (!WarmupOver_) return false;
  const int n = MeasuredRuns();
  if (Goal_.Runs) {
    if (n >= *Goal_.Runs) Stop_ = TStop::Runs;
    return Stop_.has_value();
  }
  if (n < kMinRuns) return false;
  const bool outOfTime = Seconds_ >= Goal_.MaxSeconds;
  // Before stopping, the full interval of every run done.
  const bool current = CheckedAt_ == Times_.size() && LatestFull_;
  // The full interval can turn out wider than the quick one; GoalMet is then asked again below,
  // and the series goes on if no limit is hit.
  if (!current && (outOfTime || n >= kMaxRuns || GoalMet())) Check(kFullResamples);
  if (GoalMet()) {
    Stop_ = TStop::Precision;
  } else if (outOfTime) {
    Stop_ = TStop::Time;
  } else if (n >= kMaxRuns) {
    Stop_ = TStop::RunLimit;
  }
  return Stop_.has_value();
}

TPrecision TSeriesControl::Result() const {
  TPrecision result;
  if (!Goal_.Runs) {
    result.GoalPercent = Goal_.PrecisionPercent;
    result.MaxSeconds = Goal_.MaxSeconds;
  }
  result.WarmupAutomatic = !Goal_.Warmup;
  result.Runs = MeasuredRuns();
  result.Seconds = Seconds_;
  // Without a stop chosen by Done, the reason falls back on the kind of goal.
  result.Stop = Stop_.value_or(Goal_.Runs ? TStop::Runs : TStop::Time);
  result.MedianUs = Model::Median(Times_);
  if (result.Runs >= kFewestForInterval) {
    const bool current = CheckedAt_ == Times_.size() && LatestFull_;
    result.IntervalUs = current ? *Latest_ : Interval_(Times_, kFullResamples);
    result.ReachedPercent = HalfWidthPercent(*result.IntervalUs, result.MedianUs);
  }
  return result;
}

}  // namespace Runner
