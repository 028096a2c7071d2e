/*
 * Turns parsed results into verdicts. CompareAll holds the first result as the base and compares
 * each later one to it; CompareResults pairs their measures by position, and CompareMeasure
 * computes medians, ratio, interval and test for one pair. The last measure is taken as the total
 * and alone decides whether the threshold is exceeded.
 */
#include "app/runner/compare/Comparison.h"

namespace Runner::Compare {
namespace {

// Significant or not by the test; the direction from U, so the verdict
// never disagrees with the test that made it (medians can tie while the
// runs as a whole still differ).
TVerdict VerdictOf(const TMannWhitney& test, std::size_t newRuns, std::size_t baseRuns,
                   double alpha) {
  // A p-value equal to alpha is not significant, and neither is NaN, because the test is negated.
  if (!(test.PValue < alpha)) return TVerdict::NoSignificantDifference;
  // Half of all new/base pairs is what U comes to when neither side tends to be larger. With 10
  // new and 8 base runs the middle is 40, so a significant U of 60 means slower.
  const double middle = double(newRuns) * double(baseRuns) / 2;
  if (test.U > middle) return TVerdict::Slower;
  if (test.U < middle) return TVerdict::Faster;
  return TVerdict::NoSignificantDifference;
}

TMeasureComparison CompareMeasure(const TSeries& base, const TSeries& next,
                                  const TSettings& settings) {
  TMeasureComparison row;
  row.Name = base.Name;
  row.BaseMedianMs = Median(base.Ms);
  row.NewMedianMs = Median(next.Ms);
  // New runs go first here and in the two calls below; swapping them would turn the ratio and the
  // verdict around.
  row.Ratio = RatioOfMedians(next.Ms, base.Ms);
  row.RatioInterval = BootstrapRatioInterval(next.Ms, base.Ms, settings.Bootstrap);
  row.Test = MannWhitneyU(next.Ms, base.Ms);
  row.Verdict = VerdictOf(row.Test, next.Ms.size(), base.Ms.size(), settings.Alpha);
  return row;
}

}  // namespace

TComparison CompareResults(const TResult& base, const TResult& next, const TSettings& settings) {
  TComparison comparison;
  for (std::size_t i = 0; i < base.Measures.size() && i < next.Measures.size(); ++i)
    comparison.Measures.push_back(CompareMeasure(base.Measures[i], next.Measures[i], settings));
  // front() and back() need at least one measure in each result.
  comparison.SmallestPValue =
      SmallestPValue(next.Measures.front().Ms.size(), base.Measures.front().Ms.size());
  const TMeasureComparison& total = comparison.Measures.back();
  // Both conditions must hold: a significant ratio of 1.08 is a change of 8 percent and exceeds a
  // threshold of 5, while a change exactly at the threshold does not.
  comparison.SlowerBeyondThreshold =
      total.Verdict == TVerdict::Slower && total.ChangePercent() > settings.ThresholdPercent;
  return comparison;
}

TCompareReport CompareAll(std::vector<TResult> results, const TSettings& settings) {
  TCompareReport report{std::move(results), {}, settings};
  // Starts at 1 because result 0 is the base; a single result gives no comparisons.
  for (std::size_t i = 1; i < report.Results.size(); ++i) {
    report.Comparisons.push_back(CompareResults(report.Results[0], report.Results[i], settings));
    report.Comparisons.back().New = i;
  }
  return report;
}

bool TCompareReport::SlowerBeyondThreshold() const {
  for (const TComparison& comparison : Comparisons)
    if (comparison.SlowerBeyondThreshold) return true;
  return false;
}

std::string ResultLabel(std::size_t index) {
  // Index 25 is still "Z"; index 26 becomes "#27", counted from 1.
  if (index < 26) return std::string(1, char('A' + index));
  // Appended rather than "#" + ...: GCC 12 at -O3 warns of a false overlap
  // (-Wrestrict) in that operator+.
  std::string label = "#";
  label += std::to_string(index + 1);
  return label;
}

const char* VerdictText(TVerdict verdict) {
  switch (verdict) {
    case TVerdict::Faster:
      return "faster";
    case TVerdict::Slower:
      return "slower";
    case TVerdict::NoSignificantDifference:
      break;
  }
  return "no significant difference";
}

}  // namespace Runner::Compare
