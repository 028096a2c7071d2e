// `history export`: every series of the store with its runs, oldest first,
// written a series at a time (an export may be far larger than memory
// should hold), as one JSON object that `history import` reads back or as
// one CSV line per run.
#pragma once

#include <ostream>

#include "app/history/store/Store.h"

namespace History {

// The export's "history_export": the newest format `history import` reads.
inline constexpr int kExportVersion = 1;

// The series that pass `filter` (FilteredSeries.h). `progress`: standard
// error when it is a terminal, else null (ProgressLine.h).
void ExportJson(TStore& store, std::ostream& out, const TFilter& filter, std::ostream* progress);
void ExportCsv(TStore& store, std::ostream& out, const TFilter& filter, std::ostream* progress);

}  // namespace History
