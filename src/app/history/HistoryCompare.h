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
// which names the newest series of that label. Throws Find's EStoreError
// when neither names a series.
TStoredSeries FindSeries(TStore& store, const std::string& selector);

// The stored series as compare reads a result file; throws EStoreError when
// the stored result is not one compare can use (fewer than two runs, say).
Runner::Compare::TResult CompareInput(TStore& store, const TStoredSeries& series);

struct TCompareCommand {
  std::vector<std::string> Selectors;
  bool Json = false;
  std::string Svg;  // empty: no picture
  Runner::Compare::TSettings Settings;
};

// Exit codes as compare's: 0 compared, 1 the picture not written (one line
// on `err`), 5 a later series is significantly slower beyond the threshold.
// Throws EStoreError when a selector names no series or one unusable.
int CompareStored(TStore& store, const TCompareCommand& command, std::ostream& out,
                  std::ostream& err);

}  // namespace History
