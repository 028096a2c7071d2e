// The series of a file for `history import`: a result file that --json
// wrote (of any version, or kolmira-floor's), or an export that `history
// export --json` wrote, whose series keep their UUID, label, command line
// and the time they were first stored.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/history/store/Store.h"

namespace History {

// What is wrong with a file, as the words after its name ("not JSON (...)").
class EImportFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Hands each series of the file at `path` to `take`, in the file's order,
// `label` (when given) in place of its own. An export is read a series at
// a time, each let go once taken, so that its size is bounded by the disk
// alone; a result file is held whole, as is each series of an export, and
// either may be at most `most` bytes. Throws EImportFile when the file
// cannot be read, is no result, or breaks part-way: then after the series
// before the break were taken. What `take` throws goes through.
void ReadSeries(const std::string& path, const std::optional<std::string>& label, std::size_t most,
                const std::function<void(TNewSeries&&)>& take);

}  // namespace History
