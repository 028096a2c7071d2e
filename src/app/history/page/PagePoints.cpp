/*
 * Turns one chart's values into the points to draw and the steps to mark. Both start from the full
 * list of series and filter it in their own way: ChartPoints keeps invalid and excluded series,
 * SeriesSteps drops them. Each packs what is left into a shorter list and reports indices into the
 * original series. `values` must be at least as long as `series`, since it is indexed without a
 * check.
 */
#include "app/history/page/PagePoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/stats/Summary.h"

namespace History {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One point for the known members of series first..last.
TChartPoint Group(const std::vector<std::size_t>& members, const std::vector<TPageValue>& values,
                  const std::vector<TPageSeries>& series) {
  TChartPoint point;
  point.First = members.front();
  point.Last = members.back();
  for (std::size_t i : members) point.Invalid += series[i].Valid ? 0 : 1;
  // Members are never empty here, so this is true just when every member is invalid.
  point.Hollow = point.Invalid == members.size();
  std::vector<double> medians;
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  bool allIntervals = true;
  for (std::size_t i : members) {
    // A hollow group has no valid member to prefer, so it takes its median and band from all of
    // them.
    if (!point.Hollow && !series[i].Valid) continue;
    medians.push_back(values[i].Median);
    if (HasInterval(values[i])) {
      low = std::min(low, values[i].Low);
      high = std::max(high, values[i].High);
    } else {
      allIntervals = false;
    }
  }
  point.Value.Median = Model::Median(std::move(medians));
  // One member without an interval leaves the whole band NaN, because a band from the others alone
  // would look complete.
  if (allIntervals) {
    point.Value.Low = std::min(low, point.Value.Median);
    point.Value.High = std::max(high, point.Value.Median);
  }
  return point;
}

}  // namespace

// A NaN fails every comparison, so an unknown median gives false without a test of its own.
bool HasInterval(const TPageValue& value) {
  return std::isfinite(value.Low) && std::isfinite(value.High) && value.Low <= value.Median &&
         value.Median <= value.High;
}

std::vector<TChartPoint> ChartPoints(const std::vector<TPageValue>& values,
                                     const std::vector<TPageSeries>& series,
                                     std::size_t maxPoints) {
  std::vector<std::size_t> known;
  for (std::size_t i = 0; i < series.size(); ++i)
    if (std::isfinite(values[i].Median)) known.push_back(i);
  // Division rounded up: 1000 known series at 400 points give (1000 + 399) / 400 = 3 per group, so
  // 334 points. A `maxPoints` of 0 counts as 1.
  const std::size_t groupSize =
      std::max<std::size_t>(1, (known.size() + std::max<std::size_t>(maxPoints, 1) - 1) /
                                   std::max<std::size_t>(maxPoints, 1));
  std::vector<TChartPoint> points;
  for (std::size_t from = 0; from < known.size(); from += groupSize) {
    const std::size_t to = std::min(known.size(), from + groupSize);
    points.push_back(Group({known.begin() + from, known.begin() + to}, values, series));
  }
  return points;
}

std::vector<TStep> SeriesSteps(const std::vector<TPageValue>& values,
                               const std::vector<TPageSeries>& series, double quantum) {
  std::vector<std::size_t> fitted;
  std::vector<TSeriesPoint> points;
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (!series[i].Valid || series[i].Excluded || !std::isfinite(values[i].Median)) continue;
    fitted.push_back(i);
    const bool interval = HasInterval(values[i]);
    // An interval that fails the check is passed as two NaNs, never as one usable end.
    points.push_back(
        {values[i].Median, interval ? values[i].Low : kNaN, interval ? values[i].High : kNaN});
  }
  std::vector<TStep> steps = FindSteps(points, quantum).Steps;
  // FindSteps counts within `points`. If series 1 of 0..3 is invalid, `fitted` is {0, 2, 3}, and a
  // step at point 1 belongs to series 2.
  for (TStep& step : steps) step.Index = fitted[step.Index];
  return steps;
}

}  // namespace History
