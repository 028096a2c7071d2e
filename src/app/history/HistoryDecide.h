// `history accept`, `exclude`, `include` and `delete`: a person's decision
// about one series, recorded in the store with its reason (TStore::Decide),
// and one line that says what was done:
//   #23 1a2b3c4d: excluded ("built the kernel meanwhile")
//
// An exclusion of a series excluded already, or an inclusion of one that
// is not excluded, records nothing: one line on standard error and
// kExitBadCommandLine (the command was refused as it stands; the store was
// read and is as it was), so a script tells it from a store that failed
// (kExitFailed).
#pragma once

#include <ostream>
#include <string>

#include "app/history/store/Store.h"

namespace History {

struct TDecideCommand {
  TDecisionKind Kind = TDecisionKind::Accept;
  std::string Selector;  // as `history show` takes it (TStore::Find)
  std::string Reason;    // empty: none given
};

// Throws EStoreError for a selector that names no series, or a store that
// refused the decision.
int DecideSeries(TStore& store, const TDecideCommand& command, std::ostream& out,
                 std::ostream& err);

// "#23 1a2b3c4d": a series as the decisions name it.
std::string SeriesTag(std::int64_t id, const std::string& uuid);

// ("built the kernel meanwhile"), printable; empty for no reason.
std::string ReasonText(const std::string& reason);

}  // namespace History
