#include "app/history/FilteredSeries.h"

#include <cstdint>
#include <unordered_set>

namespace History {

void ForEachPassing(TStore& store, const TFilter& filter,
                    const std::function<void(const TStoredSeries&)>& visit) {
  if (filter == TFilter{}) {
    store.ForEach(visit);
    return;
  }
  // The store's own List decides what passes, so that a filter means here
  // what it means in the list.
  std::unordered_set<std::int64_t> passing;
  for (const TStoredSeries& series : store.List(filter)) passing.insert(series.Id);
  store.ForEach([&](const TStoredSeries& series) {
    if (passing.contains(series.Id)) visit(series);
  });
}

}  // namespace History
