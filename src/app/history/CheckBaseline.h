// Which series `history check` judges, and the level it is judged against.
//
// The series: the one named, or else the newest that this machine stored
// (its machine key, from the kernel's view of this machine, or --key):
// newest by the store's own order, the id, never by a time a document
// claims, so a series dated in the future, or another machine's push, does
// not change which series is judged.
//
// The level: the valid, not excluded series of the same machine and setup
// before it (and of its label, when --label names one), from the last
// accepted level on (`history accept`; from the first series when none was
// accepted). They are walked in the store's order: the first kMinHistory
// are the level; each later one is judged as check judges (against the
// newest kMaxHistory of the level so far) and joins the level only when it
// is no regression. A slower level therefore stays a regression on every
// check until someone accepts it; nothing heals by itself. A change of
// version (the X server's release, the kernel, the program) is no reason
// to start again: it is judged against the level before it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/compare/Comparison.h"
#include "app/history/store/Store.h"

namespace History {

inline constexpr std::size_t kMinHistory = 3;
inline constexpr std::size_t kMaxHistory = 20;

struct TCheckTarget {
  std::optional<std::string> Selector{};    // as `show` takes it; none: the newest
  std::optional<std::string> MachineKey{};  // whose newest; none: this machine's
  std::optional<std::string> Label{};       // only series of this label, judged and level
};

// A stored series as compare reads it.
struct TLevelSeries {
  TStoredSeries Series;
  Runner::Compare::TResult Result;
};

struct TBaseline {
  TLevelSeries Target{};
  // Every series of the machine and setup up to Target, by id, for naming
  // what changed between them (versions, load).
  std::vector<TStoredSeries> Walked{};
  std::optional<TDecision> Accepted{};  // where the level starts; none: at the first series
  // The level's newest kMaxHistory series, oldest first: what Target is
  // judged against.
  std::vector<TLevelSeries> Level{};
  // Series walked since the accepted level that were slower than the level
  // before them and so left out of it, oldest first.
  std::vector<TStoredSeries> Regressions{};
  // The regressions after the level's newest series: still open, unless
  // Target is no regression. Their first is where a new level would start.
  std::vector<TStoredSeries> Open{};
  std::size_t Excluded = 0;  // of this machine and setup, by decision
  std::size_t Unusable = 0;  // not valid, no score, or of another result format
};

// This machine's key, from what the kernel says of it (MachineKey.h).
std::string ThisMachineKey();

// The series to judge. Throws EStoreError when none is named or found (the
// message says which machine was looked for).
TStoredSeries FindTarget(TStore& store, const TCheckTarget& target);

// Throws EStoreError when the target records no machine, or it cannot be
// compared.
TBaseline FindBaseline(TStore& store, const TStoredSeries& target,
                       const std::optional<std::string>& label,
                       const Runner::Compare::TSettings& settings);

// The level's series pooled as one result of several series, as
// `compare A B ... -- NEW` pools its base.
Runner::Compare::TResult Pooled(const std::vector<TLevelSeries>& level);

}  // namespace History
