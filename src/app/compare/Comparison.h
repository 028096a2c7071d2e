// One result against the base, measure by measure: the medians, their
// ratio with its block-bootstrap interval, the Mann-Whitney U test over
// blocks of consecutive runs, and a verdict that takes all three and the
// threshold. When the two results hold three series or more between them
// (several series pooled on a side), the series are compared instead, by
// their medians (SeriesSpread.h): what varies between series on this
// machine is then the noise, which the runs of one series cannot show.
#pragma once

#include <string>
#include <vector>

#include "app/compare/ResultFile.h"
#include "app/stats/Statistics.h"

namespace Runner::Compare {

// compare's statistics are the result model's.
using Model::BlockMedians;
using Model::BootstrapRatioInterval;
using Model::MannWhitneyU;
using Model::Median;
using Model::MedianInterval;
using Model::RatioOf;
using Model::RatioOfMedians;
using Model::SmallestPValue;
using Model::TBootstrap;
using Model::TInterval;
using Model::TMannWhitney;
using Model::TMethod;

struct TSettings {
  double Alpha = 0.05;          // significance level of the test
  double ThresholdPercent = 5;  // a smaller change is never called faster or slower
  TBootstrap Bootstrap;
};

// Faster or Slower only when the interval of the ratio excludes 1, the test
// over blocks gives p below alpha in the same direction, and the change is
// beyond the threshold; WithinThreshold when only the last fails.
enum class TVerdict { Faster, Slower, NoSignificantDifference, WithinThreshold };

struct TMeasureComparison {
  std::string Name;
  double BaseMedianMs = 0;
  double NewMedianMs = 0;
  double Ratio = 1;  // NewMedianMs / BaseMedianMs
  TInterval RatioInterval;
  // Of the new runs' block medians against the base's; between series,
  // only PValue (of Student's t) is set, and Method is Student.
  TMannWhitney Test;
  std::size_t BaseBlockRuns = 1;  // runs per block of the base's test and interval
  std::size_t NewBlockRuns = 1;
  std::size_t BaseBlocks = 0;  // blocks the test compares (series, between series)
  std::size_t NewBlocks = 0;
  bool BetweenSeries = false;  // the series compared, not the runs (BlockRuns 0)
  double T = 0;                // Student's t and its degrees of freedom, between series
  double DegreesOfFreedom = 0;
  TVerdict Verdict = TVerdict::NoSignificantDifference;

  double ChangePercent() const { return (Ratio - 1) * 100; }
};

struct TComparison {
  std::size_t New = 0;                       // index of the result compared to the first
  std::vector<TMeasureComparison> Measures;  // in the results' order, "total" last
  bool BetweenSeries = false;                // the results' series compared, not their runs
  double SmallestPValue = 0;                 // what the total's block counts allow at best
  bool SlowerBeyondThreshold = false;  // the total, significantly and by more than the threshold
};

// Whether CompareResults compares these two by their series: three series
// or more between them, more than one on a side.
bool BetweenSeries(const TResult& base, const TResult& next);
// The same of results holding these many series each.
bool BetweenSeries(std::size_t baseSeries, std::size_t newSeries);

// Both results come from ParseResult, so they have the same measures.
TComparison CompareResults(const TResult& base, const TResult& next, const TSettings& settings);

// Every result after the first compared to the first.
struct TCompareReport {
  std::vector<TResult> Results;
  std::vector<TComparison> Comparisons;  // Comparisons[i].New == i + 1
  TSettings Settings;

  bool SlowerBeyondThreshold() const;
};
TCompareReport CompareAll(std::vector<TResult> results, const TSettings& settings);

// How tables and the picture name result i: "A", "B", ... "Z", then "#27".
std::string ResultLabel(std::size_t index);

// The score of a run of this median time: the runner's score formula on
// the microsecond clock, without the millisecond tick's rounding.
double PreciseScore(double medianMs);

// "faster", "slower", "no significant difference", "within threshold".
const char* VerdictText(TVerdict verdict);

}  // namespace Runner::Compare
