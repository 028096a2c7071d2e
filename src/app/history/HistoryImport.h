// `history import`: result files that `kolmira-bench --json` wrote, of any
// version, and files that `history export --json` wrote (each series keeps
// its UUID, label and command line), into the store.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/history/store/Store.h"

namespace History {

// Imports each file into `store`, one line on `out` per series (stored, or
// stored already). A file that cannot be read or is no result gets one
// line on `err` and the others are still imported; false when any did.
// A fault of the store itself throws EStoreError.
bool ImportFiles(TStore& store, const std::vector<std::string>& files,
                 const std::optional<std::string>& label, std::ostream& out, std::ostream& err);

// The export's first lines, one line per series that passes `filter`,
// and its end.
void ExportJson(TStore& store, std::ostream& out, const TFilter& filter = {});

}  // namespace History
