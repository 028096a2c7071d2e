/*
 * Builds the whole comparison as one nested JSON value in memory and writes it in a single dump at
 * the end. Small builders each return a value that the next one places inside its own: measures go
 * into comparisons, and results, environment differences and comparisons into the document. The
 * report must hold at least one result with at least one measure, since the first result is taken
 * as the base and the first and last measures are read directly. nlohmann::json sorts object keys
 * by default, so the order in the output is alphabetical and not the order written here.
 */
#include "app/compare/JsonReport.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/compare/Format.h"

namespace Runner::Compare {
namespace {

using nlohmann::json;

// JSON has no infinity: a ratio over a zero median is written as null.
json Number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

// Times to a tenth of a microsecond: the files hold whole microseconds and
// a median of two is a half, so this drops only the binary conversion's
// noise (7.3685 rather than 7.368499999999999).
json Ms(double value) { return std::round(value * 1e4) / 1e4; }

// A part that is not known becomes null, since 0 would read as a measured time of nothing.
json Part(const std::optional<std::int64_t>& us) { return us ? json(*us) : json(nullptr); }

// The runner's medians of whose CPU time it was, per phase and for the run.
json SplitJson(const TResult& result) {
  json split = json::object();
  // The loop goes one past the phases on purpose: the last slot of Split is the whole run. It has
  // no entry in kRunPhases, so the index is tested before the name is looked up.
  for (std::size_t p = 0; p <= Model::kPhaseCount; ++p) {
    const Model::TCpuSplit& s = result.Split[p];
    split[p < Model::kPhaseCount ? Unit1::kRunPhases[p].Name : "run"] = {
        {"client", Part(s.Client)},
        {"x_server", Part(s.Server)},
        {"window_manager", Part(s.Manager)},
        {"left", Part(s.Left)}};
  }
  return split;
}

json ResultJson(const TResult& result, std::size_t index) {
  // Stays null when the file recorded no environment, which a reader can tell from an empty
  // object.
  json environment = nullptr;
  if (result.Environment) {
    environment = json::object();
    for (const auto& [label, value] : *result.Environment) environment[label] = value;
  }
  // The run count is taken from the first measure, as a run adds one time to each of them. The
  // median score is the one kept from the runs and may be null, while the precise score is worked
  // out here from the median of the last measure, the total.
  return {{"label", ResultLabel(index)},
          {"path", result.Path},
          {"program", result.Program},
          {"runs", result.Measures.front().Ms.size()},
          {"series", result.SeriesCount()},
          {"median_score", result.MedianScore ? json(*result.MedianScore) : json(nullptr)},
          {"precise_score", std::round(PreciseScore(Median(result.Measures.back().Ms)))},
          {"valid", result.Valid},
          {"invalid_reasons", result.InvalidReasons},
          {"invalid_runs", result.InvalidRuns},
          {"environment", environment},
          {"median_cpu_us", SplitJson(result)}};
}

json MeasureFields(const TMeasureComparison& row) {
  // Braces mean two things to this library: a list of pairs that start with a string becomes an
  // object, any other list an array. So the interval's two numbers come out as [low, high], and
  // "blocks" as an object with "base" and "new".
  return {{"name", row.Name},
          {"base_median_ms", Ms(row.BaseMedianMs)},
          {"new_median_ms", Ms(row.NewMedianMs)},
          {"ratio", Number(row.Ratio)},
          {"change_percent", Number(row.ChangePercent())},
          {"ratio_interval", {Number(row.RatioInterval.Low), Number(row.RatioInterval.High)}},
          {"blocks", {{"base", row.BaseBlocks}, {"new", row.NewBlocks}}},
          {"runs_per_block", {{"base", row.BaseBlockRuns}, {"new", row.NewBlockRuns}}},
          {"u", row.Test.U},
          {"p_value", row.Test.PValue},
          {"test", MethodText(row.Test.Method)},
          {"verdict", VerdictText(row.Verdict)}};
}

json MeasureJson(const TMeasureComparison& row) {
  json measure = MeasureFields(row);
  // These keys exist only for a comparison between series, so a script has to test for them. Each
  // block is then a series, which is why the block counts are repeated under "series".
  if (row.BetweenSeries) {
    measure["series"] = {{"base", row.BaseBlocks}, {"new", row.NewBlocks}};
    measure["t"] = Number(row.T);
    measure["degrees_of_freedom"] = row.DegreesOfFreedom;
  }
  return measure;
}

json ComparisonJson(const TCompareReport& report, const TComparison& comparison) {
  json measures = json::array();
  for (const TMeasureComparison& row : comparison.Measures) measures.push_back(MeasureJson(row));
  // The base is the first result in every comparison; New is an index into the same list.
  return {{"base", report.Results.front().Path},
          {"new", report.Results[comparison.New].Path},
          {"between_series", comparison.BetweenSeries},
          {"smallest_possible_p_value", comparison.SmallestPValue},
          {"slower_beyond_threshold", comparison.SlowerBeyondThreshold},
          {"measures", measures}};
}

json DifferencesJson(const TCompareReport& report) {
  // Results without an environment are skipped, so positions here no longer match those in the
  // report. The two lists grow together to keep the link: if the second of three results has none,
  // labels holds the first and third, and Values[1] belongs to the third.
  std::vector<TEnvironmentLabels> environments;
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < report.Results.size(); ++i) {
    if (!report.Results[i].Environment) continue;
    environments.push_back(*report.Results[i].Environment);
    labels.push_back(ResultLabel(i));
  }
  json differences = json::array();
  // With fewer than two environments there is nothing to compare, and the key gets an empty list
  // rather than null.
  if (environments.size() < 2) return differences;
  for (const auto& difference : Differences(environments)) {
    json values = json::object();
    for (std::size_t i = 0; i < labels.size(); ++i) values[labels[i]] = difference.Values[i];
    differences.push_back({{"entry", difference.Label}, {"values", values}});
  }
  return differences;
}

}  // namespace

void PrintJson(std::ostream& out, const TCompareReport& report) {
  json results = json::array();
  for (std::size_t i = 0; i < report.Results.size(); ++i)
    results.push_back(ResultJson(report.Results[i], i));
  json comparisons = json::array();
  for (const TComparison& comparison : report.Comparisons)
    comparisons.push_back(ComparisonJson(report, comparison));
  const TSettings& s = report.Settings;
  const json document{{"program", "kolmira-bench compare"},
                      {"settings",
                       {{"alpha", s.Alpha},
                        {"threshold_percent", s.ThresholdPercent},
                        {"interval_level", s.Bootstrap.Level},
                        {"bootstrap", "moving blocks"},
                        {"bootstrap_resamples", s.Bootstrap.Resamples},
                        {"bootstrap_seed", s.Bootstrap.Seed}}},
                      {"results", results},
                      {"environment_differences", DifferencesJson(report)},
                      {"comparisons", comparisons},
                      {"slower_beyond_threshold", report.SlowerBeyondThreshold()}};
  // A file name need not be UTF-8; a byte that is not becomes U+FFFD.
  out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace Runner::Compare
