// A stored run as compare reads a run of a result file: the fields it
// checks and measures, straight from the run's columns, so that comparing
// stored series of 100,000 runs costs no JSON text per run.
#pragma once

#include "app/compare/DocumentReader.h"
#include "app/history/store/RunRows.h"

namespace History {

// What Runner::Compare::ReadDocument reads from JoinRunText(row) as an
// element of "runs", equal field for field: the columns where the run has
// nothing else, the joined text read by compare's reader where it has (a
// field of another kind, or one compare does not know, kept in the rest).
Runner::Compare::TRunFields CompareFields(const TRunRow& row);

}  // namespace History
