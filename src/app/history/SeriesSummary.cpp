/*
 * Condenses a result into the summary kept with a series. SummaryOf needs `runs` to be present, as
 * `at` throws without it, while the other fields it reads may be missing. SetScores prefers the
 * precise score and interval the result already carries, and works them out from the runs' elapsed
 * times when they are absent.
 */
#include "app/history/SeriesSummary.h"

#include <algorithm>
#include <vector>

#include "app/history/MachineKey.h"
#include "app/runner/RunRecord.h"
#include "app/runner/compare/Statistics.h"

namespace History {

namespace {

using nlohmann::json;

// Sorts its own copy, so the caller's order is kept. An even count gives the mean of the middle
// two: 10, 20, 30, 40 gives 25.
std::optional<double> Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs without a number under `key` are skipped, so the list can be shorter than `runs`.
std::vector<double> Numbers(const json& runs, const char* key) {
  std::vector<double> values;
  for (const json& run : runs) {
    if (run.is_object() && run.contains(key) && run.at(key).is_number()) {
      values.push_back(run.at(key).get<double>());
    }
  }
  return values;
}

std::optional<double> NumberAt(const json& document, const char* pointer) {
  const json::json_pointer path(pointer);
  if (!document.contains(path) || !document.at(path).is_number()) return std::nullopt;
  return document.at(path).get<double>();
}

void SetScores(const json& result, TSeriesSummary& summary) {
  const json& runs = result.at("runs");
  if (const auto median = Median(Numbers(runs, "score"))) {
    // The cast drops the fraction: scores 100 and 101 have the median 100.5, stored as 100.
    summary.MedianScore = static_cast<std::int64_t>(*median);
  }
  const std::vector<double> times = Numbers(runs, "elapsed_us");
  const auto medianUs = Median(times);
  summary.PreciseScore = NumberAt(result, "/precision/precise_score");
  if (!summary.PreciseScore && medianUs) summary.PreciseScore = Runner::PreciseScore(*medianUs);
  summary.IntervalLow = NumberAt(result, "/precision/precise_score_interval/low");
  summary.IntervalHigh = NumberAt(result, "/precision/precise_score_interval/high");
  // If either end is missing, both are computed anew, so that the two never come from different
  // sources. Fewer than three times leave the ends as they were read.
  if ((!summary.IntervalLow || !summary.IntervalHigh) && times.size() >= 3) {
    const auto interval = Runner::Compare::MedianInterval(times);
    // A longer time is a lower score.
    summary.IntervalLow = Runner::PreciseScore(interval.High);
    summary.IntervalHigh = Runner::PreciseScore(interval.Low);
  }
}

}  // namespace

TSeriesSummary SummaryOf(const json& result) {
  TSeriesSummary summary;
  summary.Runs = static_cast<std::int64_t>(result.at("runs").size());
  SetScores(result, summary);
  if (const auto it = result.find("valid"); it != result.end() && it->is_boolean()) {
    summary.Valid = it->get<bool>();
  }
  if (const auto it = result.find("invalid_reasons"); it != result.end() && it->is_array()) {
    summary.InvalidReasons = *it;
  }
  summary.MachineKey = MachineKey(result);
  if (result.contains(json::json_pointer("/environment/time_utc")) &&
      result.at(json::json_pointer("/environment/time_utc")).is_string()) {
    summary.TimeUtc = result.at(json::json_pointer("/environment/time_utc")).get<std::string>();
  }
  return summary;
}

}  // namespace History
