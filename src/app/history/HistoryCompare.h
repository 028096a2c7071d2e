// `history compare A B [...]` and `history check`: compare's statistics
// on stored series.
//
// A stored series is read back as the result file it was, so comparing two
// stored series prints what `compare` prints of the two files, with the
// series' names (StoredName) where compare names the files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/compare/Comparison.h"
#include "app/history/store/Store.h"

namespace History {

// How a stored series is named where compare names a file: "#12 1a2b3c4d",
// and its label in brackets when it has one.
std::string StoredName(const TStoredSeries& series);

// What `history compare` takes: whatever TStore::Find takes, else a label,
// which names the newest series of that label among those that pass
// `narrow` (its machine key and times; an id names its series whatever
// the filter). Throws Find's EStoreError when neither names a series.
TStoredSeries FindSeries(TStore& store, const std::string& selector, const TFilter& narrow = {});

// The stored series as compare reads a result file for `readFor`; throws
// EStoreError when the stored result is not one compare can use (fewer
// runs than `readFor` takes, say). Pooled with others as one side's
// series (compared between series), a series is read for SeriesMedian.
Runner::Compare::TResult CompareInput(
    TStore& store, const TStoredSeries& series,
    Runner::Compare::TReadFor readFor = Runner::Compare::TReadFor::Runs);

struct TCompareCommand {
  std::vector<std::string> Selectors;     // the base side's series when NewSelectors is given
  std::vector<std::string> NewSelectors;  // after "--": the new side's series
  TFilter Narrow;                         // FindSeries' for a label
  bool Json = false;
  std::string Svg;  // empty: no picture
  Runner::Compare::TSettings Settings;
};

// Each series against the first, or with NewSelectors the two sides, each
// pooled from its series, as `compare BASE... -- NEW...` compares files.
// Exit codes as compare's: 0 compared, 1 the picture not written (one line
// on `err`), 5 a later series is significantly slower beyond the threshold.
// Throws EStoreError when a selector names no series or one unusable.
int CompareStored(TStore& store, const TCompareCommand& command, std::ostream& out,
                  std::ostream& err);

}  // namespace History
