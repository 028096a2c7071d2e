// Several results of the same build and machine as one result of several
// series, for a comparison between series (Comparison.h).
#pragma once

#include <vector>

#include "app/compare/ResultFile.h"

namespace Runner::Compare {

// The series' runs one after the other, measure by measure, each series'
// run count in SeriesRuns; named by the files, valid only when every
// series is (each reason named by its file), the environment the first
// one's. The median score and the CPU split, which belong to one series,
// are left unknown. One result is returned as it is. `series` holds at
// least one result, all with the measures ParseResult gives.
TResult PoolSeries(std::vector<TResult> series);

// What each series of two sides (BASE... -- NEW...) is read for, the base
// side holding `baseSeries` and the new `newSeries`: a series' median when
// the sides are compared by their series, so that a series of one run is
// one value among the others; its runs when each side is one series, or
// when there are no sides (`newSeries` 0: each result on its own).
TReadFor SidesReadFor(std::size_t baseSeries, std::size_t newSeries);

// The two sides, each pooled from its series: the first `baseSeries` of
// `series` (at least one), then the rest (at least one).
std::vector<TResult> PoolSides(std::vector<TResult> series, std::size_t baseSeries);

}  // namespace Runner::Compare
