/*
 * Joins the results of several series into one per side by appending their times measure by
 * measure. PoolSides cuts the list at the base count and hands each part to PoolSeries;
 * SidesReadFor picks whether a series counts by its runs or its median.
 */
#include "app/compare/PooledSeries.h"

#include <iterator>
#include <utility>

#include "app/compare/Comparison.h"

namespace Runner::Compare {

TResult PoolSeries(std::vector<TResult> series) {
  if (series.size() == 1) return std::move(series.front());
  TResult pooled;
  pooled.Program = series.front().Program;
  pooled.Environment = series.front().Environment;
  for (const TSeries& measure : series.front().Measures)
    pooled.Measures.push_back({measure.Name, {}});
  for (TResult& one : series) {
    pooled.Path += (pooled.Path.empty() ? "" : " + ") + one.Path;
    // Measures are matched by position, not by name, and the first series sets how many there are.
    for (std::size_t m = 0; m < pooled.Measures.size() && m < one.Measures.size(); ++m) {
      auto& into = pooled.Measures[m].Ms;
      into.insert(into.end(), one.Measures[m].Ms.begin(), one.Measures[m].Ms.end());
    }
    // Marks where each series ends in the joined times: counts of 3 and 5 split eight values after
    // the third.
    pooled.SeriesRuns.push_back(one.Measures.front().Ms.size());
    pooled.Valid = pooled.Valid && one.Valid;
    for (const std::string& reason : one.InvalidReasons)
      pooled.InvalidReasons.push_back(one.Path + ": " + reason);
    pooled.InvalidRuns += one.InvalidRuns;
  }
  return pooled;
}

TReadFor SidesReadFor(std::size_t baseSeries, std::size_t newSeries) {
  // The zero test comes first, so BetweenSeries is not asked about a missing side.
  return newSeries > 0 && BetweenSeries(baseSeries, newSeries) ? TReadFor::SeriesMedian
                                                               : TReadFor::Runs;
}

std::vector<TResult> PoolSides(std::vector<TResult> series, std::size_t baseSeries) {
  const auto middle = series.begin() + static_cast<std::ptrdiff_t>(baseSeries);
  std::vector<TResult> sides;
  sides.push_back(
      PoolSeries({std::make_move_iterator(series.begin()), std::make_move_iterator(middle)}));
  sides.push_back(
      PoolSeries({std::make_move_iterator(middle), std::make_move_iterator(series.end())}));
  return sides;
}

}  // namespace Runner::Compare
