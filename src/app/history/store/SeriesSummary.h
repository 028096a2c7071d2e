// The figures of a series that the store keeps beside it for listing
// without reading its runs: the median score, the precise score with its
// 95 % interval, the validity and its reasons, and the machine and setup keys.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace History {

struct TSeriesSummary {
  std::int64_t Runs = 0;
  std::optional<std::int64_t>
      MedianScore;  // the window's score, truncated, as the runner prints it
  std::optional<double> PreciseScore;
  std::optional<double> IntervalLow;  // the precise score's 95 % interval
  std::optional<double> IntervalHigh;
  std::optional<bool> Valid;  // none: the result was never judged (the floor's)
  nlohmann::json InvalidReasons = nlohmann::json::array();
  std::optional<std::string> MachineKey;  // MachineKey.h: the machine
  std::optional<std::string> SetupKey;    // and how its desktop was set up
  std::optional<std::string> TimeUtc;     // when the runs started, as the result says
};

// What the list, the page and the fleet group series by, so that one
// machine's setups stand side by side and never mix: "1a2b3c4d/9f8e7d6c",
// the machine key and the setup key (the machine key alone when there is
// no setup key); none without a machine key.
std::optional<std::string> GroupKey(const std::optional<std::string>& machine,
                                    const std::optional<std::string>& setup);
inline std::optional<std::string> GroupKey(const TSeriesSummary& summary) {
  return GroupKey(summary.MachineKey, summary.SetupKey);
}

// The summary of a result that has a "runs" array. The interval is the
// runner's when the result records one, else the median's block-bootstrap
// interval over the runs' microsecond times (from 3 runs), as the runner
// would have given it.
TSeriesSummary SummaryOf(const nlohmann::json& result);

}  // namespace History
