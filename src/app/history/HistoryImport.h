// `history import`: result files that `kolmira-bench --json` wrote, of any
// version, and files that `history export --json` wrote, into the store
// (ImportReader.h reads them).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/history/store/Store.h"

namespace History {

// Imports each file into `store`, each series in a transaction of its own,
// and prints one total on `out` ("imported 2,998 series (2 stored already)
// from 1 file"). A file that cannot be read, is no result or breaks
// part-way gets one line on `err` (with how many of its series were
// stored before the break) and the others are still imported; false when
// any did. `progress`: standard error when it is a terminal, where the
// series so far are shown; else null. A fault of the store itself throws
// EStoreError.
bool ImportFiles(TStore& store, const std::vector<std::string>& files,
                 const std::optional<std::string>& label, std::ostream& out, std::ostream& err,
                 std::ostream* progress);

}  // namespace History
