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

}  // namespace Runner::Compare
