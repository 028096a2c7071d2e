// What the runner prints: one line per run and a summary, as aligned text
// for people or as one JSON object for scripts.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/runner/Environment.h"
#include "app/runner/Noise.h"
#include "app/runner/Precision.h"
#include "app/runner/RunRecord.h"

namespace Runner {

struct TStats {
  double Median = 0;
  double Min = 0;
  double Max = 0;
  double Spread = 0;         // Max - Min
  double SpreadPercent = 0;  // Spread / Median, in percent
};

TStats StatsOf(std::vector<double> values);

struct TReport {
  std::string Program = "kolmira-bench";
  std::string Version;  // empty: not reported
  std::string Display;
  int WarmupRuns = 0;
  std::vector<TRunRecord> Runs;
  // Whether the runs were checked for validity (see Validity.h); the
  // floor's are not, and its JSON then claims nothing either way.
  bool ValidityChecked = false;
  // Why the series is not valid; empty: it is.
  std::vector<std::string> InvalidReasons;
  std::optional<TEnvironment> Environment;
  // How precise the series is and how noisy the machine was; the floor
  // reports neither.
  std::optional<TPrecision> Precision;
  std::optional<TNoise> Noise;
};

// The median score, truncated: the one figure of a series.
std::int64_t MedianScore(const TReport& report);
// The median of the runs' precise scores (RunRecord.h), not truncated.
double MedianPreciseScore(const TReport& report);

// Both end with one line "Kolmira score: N", the median score; the text
// says before it when the series is not valid, and gives the precise score.

void PrintText(std::ostream& out, const TReport& report);
void PrintJson(std::ostream& out, const TReport& report);

}  // namespace Runner
