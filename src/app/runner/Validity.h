// Whether a series of runs is a measurement to trust. A run is not valid if
// the window manager did not carry out one of its moves (the tour then
// waited, or did not, for nothing), an X protocol error occurred (some
// drawing was not done), the window was not mapped and fully visible at
// the start tick (the server skips drawing what is covered), or a window
// manager started, stopped or changed meanwhile (the run measured another
// desktop than the runs before it). The series is valid when every
// measured run is.
#pragma once

#include <string>
#include <vector>

#include "app/result/RunRecord.h"

namespace Runner {

using Model::TRunChecks;
using Model::TRunRecord;

// One reason per fault of the run ("3 window moves were not carried out");
// empty: the run is valid.
std::vector<std::string> RunInvalidReasons(const TRunChecks& checks);

// One reason per kind of fault, naming the runs (numbered from 1) that had
// it: "window moves were not carried out in runs 1-3, 5 (12 in all)".
std::vector<std::string> SeriesInvalidReasons(const std::vector<TRunRecord>& runs);

}  // namespace Runner
