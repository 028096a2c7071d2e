// Where kolmira-bench keeps each series it measures: the history store of
// --history PATH, the default one, or none with --no-history.
#pragma once

#include <cstdint>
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

// Where a series was stored.
struct TStoredAt {
  std::string Store;  // the store as messages name it (no password)
  std::int64_t Series = 0;
  std::string Uuid;
};

// Appends `series` (as --json reports it) to the store, under a new UUID
// that becomes its id (the result's "id", so the stored result and the
// report printed after are the same series); `at` says where. True when it
// was stored or no store is asked for (`series` and `at` unchanged); false
// after one line on standard error naming the store and what is wrong with
// it (unchanged too).
//
// A server's target (`--history postgresql://...`): the series goes to the
// local store (the default one) first, then to the server; `at` names the
// server once it holds the series. False when either store could not take
// it: a series the server could not take waits in the local store, which
// the line names and `at` too.
bool AppendToHistory(const THistoryOptions& options, Model::TSeries& series,
                     std::optional<TStoredAt>& at);

}  // namespace Runner
