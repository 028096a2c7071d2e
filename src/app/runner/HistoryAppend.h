// Where kolmira-bench keeps each series it measures: the history store of
// --history PATH, the default one, or none with --no-history.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/result/Series.h"

namespace Runner {

struct THistoryOptions {
  bool Enabled = true;
  std::string Path;  // empty: the default store
  std::optional<std::string> Label;
  std::vector<std::string> CommandLine;
};

// Appends `series` (as --json reports it) to the store. True
// when it was stored or no store is asked for; false after one line on
// standard error naming the store and what is wrong with it.
bool AppendToHistory(const THistoryOptions& options, const Model::TSeries& series);

}  // namespace Runner
