// A series: the measured runs of one kolmira-bench (or floor) invocation,
// what they ran on, whether they are a measurement to trust, how precise
// their median is and how noisy the machine was. What the runner reports
// and compare and the results history read back (SeriesJson.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/result/Environment.h"
#include "app/result/RunRecord.h"
#include "app/stats/Summary.h"

namespace Model {

// No series has more measured runs than this (--runs's own bound too).
inline constexpr int kMaxRuns = 100000;
// Fewer runs than this give no interval: one run's "interval" is a point.
inline constexpr int kFewestForInterval = 3;

enum class TStop {
  Runs,       // the runs asked for were done
  Precision,  // the interval came within the precision asked for
  Time,       // the time ran out first
  RunLimit,   // kMaxRuns were done first
};

// What the series reached.
struct TPrecision {
  std::optional<double> GoalPercent;  // none: a fixed number of runs
  std::optional<double> MaxSeconds;   // likewise
  bool WarmupAutomatic = false;
  int Runs = 0;        // measured
  double Seconds = 0;  // from the first warm-up run to the end of the last run
  TStop Stop = TStop::Runs;
  // The median time and its interval, microseconds; none below kFewestForInterval runs.
  double MedianUs = 0;
  std::optional<TInterval> IntervalUs;
  std::optional<double> ReachedPercent;
  // The goal was met (a fixed number of runs: always).
  [[nodiscard]] bool Reached() const {
    return !GoalPercent || (ReachedPercent && *ReachedPercent <= *GoalPercent);
  }

  bool operator==(const TPrecision&) const = default;
};

inline constexpr const char* kUnknown = "unknown";

struct TLoadAverage {
  double One = 0;  // runnable and uninterruptible tasks over 1 minute
  double Five = 0;
  double Fifteen = 0;

  bool operator==(const TLoadAverage&) const = default;
};

struct TNoise {
  std::optional<TLoadAverage> LoadBefore;
  std::optional<TLoadAverage> LoadAfter;
  std::string Governor = kUnknown;
  std::string Boost = kUnknown;
  long CpuCount = 0;
  // Other processes' share of all CPUs' time between the two samples, in
  // percent: the busy time less ours and, when its process is known, the
  // X server's. None when /proc/stat could not be read.
  std::optional<double> OthersPercent;
  int ServerPid = 0;  // 0: not known, its time counts as the others'
  // The coefficient of variation of the runs' times (from 2 runs), and the
  // median of the second half against the first's (from 4), in percent:
  // above 0 the runs got slower.
  std::optional<double> VariationPercent;
  std::optional<double> TrendPercent;
  std::string Warning;  // one line; empty: the noise did not limit the series

  bool operator==(const TNoise&) const = default;
};

// One point of the verification run: the picture the window held after a
// part of the workload, against the reference of that point.
struct TVerificationPoint {
  std::string After;  // "the ellipses", ... (Verification.h in the runner)
  std::int64_t DifferingPixels = 0;
  // The PNG files saved of the picture and of its differences; empty: none
  // saved (it matched).
  std::string Picture;
  std::string Difference;

  bool operator==(const TVerificationPoint&) const = default;
};

// The series' verification run: not timed for the score, not counted.
struct TVerification {
  std::vector<TVerificationPoint> Points;
  double Ms = 0;  // the whole verification run, reads and comparisons included
  int Depth = 0;  // the visual it compared in
  // The runs made: more than 1 when the window was covered or exposed
  // during one, and the pictures were read again in the next.
  int Runs = 1;

  bool operator==(const TVerification&) const = default;
};

struct TSeries {
  // What tells this series from every other (a UUID), and the user's note on
  // it (--label): given when the series is stored; empty: none, and then
  // not written.
  std::string Id;
  std::string Label;
  std::string Program = "kolmira-bench";
  std::string Version;  // empty: not reported
  std::string Display;
  int WarmupRuns = 0;
  std::vector<TRunRecord> Runs;
  // Whether the runs were checked for validity (the runner's Validity.h);
  // the floor's are not, and its file then claims nothing either way.
  bool ValidityChecked = false;
  // Why the series is not valid; empty: it is.
  std::vector<std::string> InvalidReasons;
  std::optional<TEnvironment> Environment;
  // How precise the series is and how noisy the machine was; the floor
  // reports neither.
  std::optional<TPrecision> Precision;
  std::optional<TNoise> Noise;
  // None: the series had no verification run.
  std::optional<TVerification> Verification;

  bool operator==(const TSeries&) const = default;
};

// The median score, truncated: the one figure of a series.
std::int64_t MedianScore(const TSeries& series);
// The median of the runs' precise scores (RunRecord.h), not truncated.
double MedianPreciseScore(const TSeries& series);
// Each part's median over the runs, of the timed phase `timedPhase` or,
// for kPhaseCount, of the whole run; a part not known in every run is not
// known (a median of some runs would pass for one of all).
TCpuSplit MedianSplit(const TSeries& series, std::size_t timedPhase);

}  // namespace Model
