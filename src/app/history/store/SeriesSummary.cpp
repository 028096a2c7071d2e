/*
 * Condenses a result's JSON into the summary kept for listing, and joins machine and setup keys
 * into one grouping key. SummaryOf counts the runs, has SetScores fill in the score figures, then
 * copies validity, reasons and start time where their JSON type fits. A precise score the result
 * records wins over one worked out from its runs. Validity, reasons or a start time missing or of
 * another type leave the summary's defaults, but a result without runs throws.
 */
#include "app/history/store/SeriesSummary.h"

#include <algorithm>
#include <vector>

#include "app/history/store/MachineKey.h"
#include "app/result/Keys.h"
#include "app/result/RunRecord.h"
#include "app/stats/Statistics.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

// Sorts its own copy, so the times SetScores passes here keep their run order for the block
// bootstrap after it. An even count averages the two middle values: 3, 4, 5, 9 gives 4.5.
std::optional<double> Median(std::vector<double> values) {
  if (values.empty()) return std::nullopt;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> Numbers(const json& runs, const char* key) {
  std::vector<double> values;
  for (const json& run : runs) {
    // A run without a number under the key is skipped, so there may be fewer values than runs.
    if (run.is_object() && run.contains(key) && run.at(key).is_number()) {
      values.push_back(run.at(key).get<double>());
    }
  }
  return values;
}

// The number at document[keys[0]][keys[1]]...; none when a step is missing
// or the value is no number.
std::optional<double> NumberAt(const json& document, std::initializer_list<const char*> keys) {
  const json* value = &document;
  for (const char* key : keys) {
    if (!value->is_object() || !value->contains(key)) return std::nullopt;
    value = &value->at(key);
  }
  if (!value->is_number()) return std::nullopt;
  return value->get<double>();
}

void SetScores(const json& result, TSeriesSummary& summary) {
  const json& runs = result.at(Key::kRuns);
  if (const auto median = Median(Numbers(runs, Key::kScore))) {
    // The cast drops the fraction: a median of 4.5 is kept as 4.
    summary.MedianScore = static_cast<std::int64_t>(*median);
  }
  const std::vector<double> times = Numbers(runs, Key::kElapsedUs);
  const auto medianUs = Median(times);
  summary.PreciseScore = NumberAt(result, {Key::kPrecision, Key::kPreciseScore});
  if (!summary.PreciseScore && medianUs) summary.PreciseScore = Model::PreciseScore(*medianUs);
  summary.IntervalLow = NumberAt(result, {Key::kPrecision, Key::kPreciseScoreInterval, Key::kLow});
  summary.IntervalHigh =
      NumberAt(result, {Key::kPrecision, Key::kPreciseScoreInterval, Key::kHigh});
  // One missing bound replaces both, so that the two ends come from the same source. The limit of
  // 3 counts the runs with a time, not all runs.
  if ((!summary.IntervalLow || !summary.IntervalHigh) && times.size() >= 3) {
    const auto interval = Model::MedianInterval(times);
    // A longer time is a lower score.
    summary.IntervalLow = Model::PreciseScore(interval.High);
    summary.IntervalHigh = Model::PreciseScore(interval.Low);
  }
}

}  // namespace

TSeriesSummary SummaryOf(const json& result) {
  TSeriesSummary summary;
  summary.Runs = static_cast<std::int64_t>(result.at(Key::kRuns).size());
  SetScores(result, summary);
  if (const auto it = result.find(Key::kValid); it != result.end() && it->is_boolean()) {
    summary.Valid = it->get<bool>();
  }
  if (const auto it = result.find(Key::kInvalidReasons); it != result.end() && it->is_array()) {
    summary.InvalidReasons = *it;
  }
  summary.MachineKey = MachineKey(result);
  summary.SetupKey = SetupKey(result);
  if (const auto it = result.find(Key::kEnvironment); it != result.end() && it->is_object()) {
    if (const auto time = it->find(Key::kTimeUtc); time != it->end() && time->is_string()) {
      summary.TimeUtc = time->get<std::string>();
    }
  }
  return summary;
}

std::optional<std::string> GroupKey(const std::optional<std::string>& machine,
                                    const std::optional<std::string>& setup) {
  // A setup key alone makes no group.
  if (!machine) return std::nullopt;
  return setup ? *machine + "/" + *setup : *machine;
}

}  // namespace History
