// Whether a series of runs is a measurement to trust. A run is not valid if
// the window manager did not carry out one of its moves (the tour then
// waited, or did not, for nothing), an X protocol error occurred (some
// drawing was not done), the window was not mapped and fully visible at
// the start tick (the server skips drawing what is covered), or a window
// manager started, stopped or changed meanwhile (the run measured another
// desktop than the runs before it). The series is not valid when one of
// its measured runs is not, or when its verification run's drawing
// differed from the references (a fault of the series as a whole).
//
// One table (Validity.cpp) holds each fault once, with its wording for a
// run and for the series; the series' reasons are made from the same
// faults as its runs' reasons, so a run's fault always gives its series a
// reason, and the series cannot be valid while one of its runs is not.
#pragma once

#include <string>
#include <vector>

#include "app/result/RunRecord.h"
#include "app/result/Series.h"

namespace Runner {

using Model::TRunChecks;
using Model::TRunRecord;

// One reason per fault of the run ("3 window moves were not carried out");
// empty: the run is valid.
std::vector<std::string> RunInvalidReasons(const TRunChecks& checks);

// One reason per kind of fault of its runs, naming the runs (numbered from
// 1) that had it ("window moves were not carried out in runs 1-3, 5 (12 in
// all)"), then those of the series as a whole (one per verification point
// that differs); empty: the series is valid.
std::vector<std::string> SeriesInvalidReasons(const Model::TSeries& series);

// Judges a measured series: each run's reasons from its checks, and the
// series' from the same faults (ValidityChecked set).
void Judge(Model::TSeries& series);

}  // namespace Runner
