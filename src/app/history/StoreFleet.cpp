// The fleet queries of any store, through List: the answers the stores'
// own queries must give.
#include <algorithm>
#include <map>

#include "app/history/Store.h"

namespace History {

namespace {

// A limit would cut the list across all machines, before the series are sorted out by key.
TFilter Unlimited(const TFilter& filter) {
  TFilter all = filter;
  all.Limit.reset();
  return all;
}

}  // namespace

// The map both counts and orders, so the result comes out by key.
std::vector<TMachineCount> TStore::Machines(const TFilter& filter) {
  std::map<std::string, std::int64_t> counts;
  for (const TStoredSeries& series : List(Unlimited(filter)))
    if (series.Summary.MachineKey) ++counts[*series.Summary.MachineKey];
  std::vector<TMachineCount> machines;
  machines.reserve(counts.size());
  for (const auto& [key, count] : counts) machines.push_back({key, count});
  return machines;
}

// List gives newest first, so the first `perKey` that qualify for a key are its newest; a `perKey`
// of 0 gives none.
std::vector<TStoredSeries> TStore::NewestScored(const TFilter& filter, std::int64_t perKey) {
  std::map<std::string, std::vector<TStoredSeries>> byKey;
  for (TStoredSeries& series : List(Unlimited(filter))) {
    const TSeriesSummary& s = series.Summary;
    // A series without a verdict counts as valid.
    if (!s.MachineKey || !s.PreciseScore || !s.Valid.value_or(true)) continue;
    std::vector<TStoredSeries>& kept = byKey[*s.MachineKey];
    // `s` refers into `series`, so it must not be read after this move.
    if (std::int64_t(kept.size()) < perKey) kept.push_back(std::move(series));
  }
  std::vector<TStoredSeries> newest;
  for (auto& [key, kept] : byKey)
    for (TStoredSeries& series : kept) newest.push_back(std::move(series));
  return newest;
}

}  // namespace History
