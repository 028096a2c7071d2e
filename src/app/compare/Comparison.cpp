/*
 * Judges each later result against the first. CompareAll calls CompareResults once per later
 * result, which works out the measures through InParallel, and CompareMeasure fills one row each
 * by CompareRuns or CompareSeries. VerdictOf then reads the finished row, so it has to come last.
 * The last measure alone decides whether a result counts as slower beyond the threshold.
 */
#include "app/compare/Comparison.h"

#include <algorithm>
#include <cmath>

#include "app/compare/Parallel.h"
#include "app/stats/BlockBootstrap.h"
#include "app/stats/SeriesSpread.h"
#include "bench/Score.h"

namespace Runner::Compare {

using Model::BlockLength;
using Model::SeriesDifference;
using Model::SeriesMedians;
namespace {

// Averages the logarithms, so 2 and 8 give 4. The list must not be empty, and a zero in it makes
// the mean 0.
double GeometricMean(const std::vector<double>& values) {
  double logs = 0;
  for (double v : values) logs += std::log(v);
  return std::exp(logs / double(values.size()));
}

// The test decides whether there is a difference at all, the interval and
// the threshold whether it is one worth a verdict; the direction must agree
// between test and interval, so the verdict never contradicts either.
TVerdict VerdictOf(const TMeasureComparison& row, const TSettings& settings) {
  // Negated so that a NaN p-value also ends here; p equal to alpha is not significant either.
  if (!(row.Test.PValue < settings.Alpha)) return TVerdict::NoSignificantDifference;
  // The value U centres on when the sides do not differ: 10 new and 8 base blocks give 40.
  // Dividing as double keeps the half of an odd product, 12.5 for 5 and 5.
  const double middle = double(row.NewBlocks) * double(row.BaseBlocks) / 2;
  // Between series the t test and its interval are one computation: they
  // cannot disagree on the direction.
  const bool upward = row.BetweenSeries || row.Test.U > middle;
  const bool downward = row.BetweenSeries || row.Test.U < middle;
  // An interval of 1.02 to 1.09 passes as slower; 0.98 to 1.09 contains 1 and does not.
  const bool slower = upward && row.RatioInterval.Low > 1;
  const bool faster = downward && row.RatioInterval.High < 1;
  if (!slower && !faster) return TVerdict::NoSignificantDifference;
  // With a threshold of 5, a ratio of 1.03 is a 3 percent change and stays within it, while 1.08
  // goes on to a verdict. The size counts in both directions, so 0.92 passes too.
  if (!(std::abs(row.ChangePercent()) > settings.ThresholdPercent))
    return TVerdict::WithinThreshold;
  return slower ? TVerdict::Slower : TVerdict::Faster;
}

// Runs against runs, in blocks of consecutive runs.
void CompareRuns(const TSeries& base, const TSeries& next, const TSettings& settings,
                 TMeasureComparison& row) {
  row.BaseMedianMs = Median(base.Ms);
  row.NewMedianMs = Median(next.Ms);
  row.Ratio = RatioOf(row.NewMedianMs, row.BaseMedianMs);
  // Each side gets its own block length. The bootstrap and the block medians below share these two
  // values, so interval and test rest on the same blocks.
  row.BaseBlockRuns = BlockLength(base.Ms);
  row.NewBlockRuns = BlockLength(next.Ms);
  row.RatioInterval = BootstrapRatioInterval(next.Ms, base.Ms, settings.Bootstrap, row.NewBlockRuns,
                                             row.BaseBlockRuns);
  const std::vector<double> baseBlocks = BlockMedians(base.Ms, row.BaseBlockRuns);
  const std::vector<double> newBlocks = BlockMedians(next.Ms, row.NewBlockRuns);
  row.BaseBlocks = baseBlocks.size();
  row.NewBlocks = newBlocks.size();
  // The new blocks go first: a U above the middle then means longer new times, which is how
  // VerdictOf reads it.
  row.Test = MannWhitneyU(newBlocks, baseBlocks);
}

// A result without a list of series counts as one series and yields a single median over its runs.
std::vector<double> MediansOfSeries(const TResult& result, const TSeries& measure) {
  if (result.SeriesRuns.empty()) return {Median(measure.Ms)};
  return SeriesMedians(measure.Ms, result.SeriesRuns);
}

// Series against series, by their medians. The medians shown are the
// geometric means of the series' medians, whose ratio the test is about.
void CompareSeries(const TResult& baseResult, const TResult& nextResult, std::size_t measure,
                   const TSettings& settings, TMeasureComparison& row) {
  const std::vector<double> base = MediansOfSeries(baseResult, baseResult.Measures[measure]);
  const std::vector<double> next = MediansOfSeries(nextResult, nextResult.Measures[measure]);
  // Takes the base first, unlike the calls in CompareRuns. The bootstrap's level also serves as
  // the level of this interval.
  const Model::TSeriesDifference difference =
      SeriesDifference(base, next, settings.Bootstrap.Level);
  row.BetweenSeries = true;
  row.BaseBlocks = base.size();
  row.NewBlocks = next.size();
  row.BaseBlockRuns = 0;
  row.NewBlockRuns = 0;
  row.Ratio = difference.Ratio;
  row.RatioInterval = difference.RatioInterval;
  row.T = difference.T;
  row.DegreesOfFreedom = difference.DegreesOfFreedom;
  // U keeps its default here, which is why VerdictOf must not look at it between series.
  row.Test.PValue = difference.PValue;
  row.Test.Method = TMethod::Student;
  row.BaseMedianMs = GeometricMean(base);
  // Derived from the ratio, so the shown medians always agree with it: 200 ms and a ratio of 1.1
  // give 220 ms.
  row.NewMedianMs = row.BaseMedianMs * difference.Ratio;
}

TMeasureComparison CompareMeasure(const TResult& base, const TResult& next, std::size_t measure,
                                  const TSettings& settings) {
  TMeasureComparison row;
  row.Name = base.Measures[measure].Name;
  if (BetweenSeries(base, next)) {
    CompareSeries(base, next, measure, settings, row);
  } else {
    CompareRuns(base.Measures[measure], next.Measures[measure], settings, row);
  }
  row.Verdict = VerdictOf(row, settings);
  return row;
}

}  // namespace

TComparison CompareResults(const TResult& base, const TResult& next, const TSettings& settings) {
  TComparison comparison;
  comparison.Measures =
      InParallel(std::min(base.Measures.size(), next.Measures.size()),
                 [&](std::size_t i) { return CompareMeasure(base, next, i, settings); });
  // Needs at least one measure, since back() of an empty vector is undefined, and the total
  // standing last.
  const TMeasureComparison& total = comparison.Measures.back();
  comparison.BetweenSeries = total.BetweenSeries;
  // Student's t reaches any p with three series or more.
  comparison.SmallestPValue =
      total.BetweenSeries ? 0 : SmallestPValue(total.NewBlocks, total.BaseBlocks);
  comparison.SlowerBeyondThreshold = total.Verdict == TVerdict::Slower;
  return comparison;
}

TCompareReport CompareAll(std::vector<TResult> results, const TSettings& settings) {
  // The results move into the report first, so the loop reads them from there and not from the
  // emptied parameter. A single result gives no comparisons.
  TCompareReport report{std::move(results), {}, settings};
  for (std::size_t i = 1; i < report.Results.size(); ++i) {
    report.Comparisons.push_back(CompareResults(report.Results[0], report.Results[i], settings));
    report.Comparisons.back().New = i;
  }
  return report;
}

bool BetweenSeries(const TResult& base, const TResult& next) {
  return BetweenSeries(base.SeriesCount(), next.SeriesCount());
}

bool BetweenSeries(std::size_t baseSeries, std::size_t newSeries) {
  // 2 and 1 series qualify, 1 and 1 do not. The sum matters only when a side counts none, as with
  // 2 and 0.
  return (baseSeries > 1 || newSeries > 1) && baseSeries + newSeries >= 3;
}

bool TCompareReport::SlowerBeyondThreshold() const {
  for (const TComparison& comparison : Comparisons)
    if (comparison.SlowerBeyondThreshold) return true;
  return false;
}

std::string ResultLabel(std::size_t index) {
  if (index < 26) return std::string(1, char('A' + index));
  // Appended rather than "#" + ...: GCC 12 at -O3 warns of a false overlap
  // (-Wrestrict) in that operator+.
  std::string label = "#";
  label += std::to_string(index + 1);
  return label;
}

double PreciseScore(double medianMs) {
  // A median of zero, below zero or NaN scores 0 instead of being divided by.
  return medianMs > 0 ? double(Bench::kScoreNumerator) / medianMs : 0;
}

const char* VerdictText(TVerdict verdict) {
  switch (verdict) {
    case TVerdict::WithinThreshold:
      return "within threshold";
    case TVerdict::Faster:
      return "faster";
    case TVerdict::Slower:
      return "slower";
    case TVerdict::NoSignificantDifference:
      // Leaves the switch for the shared return, which also answers for a value outside the enum.
      break;
  }
  return "no significant difference";
}

}  // namespace Runner::Compare
