// The series that the list's filters pick, for the subcommands that work
// through every series (report, export, push).
#pragma once

#include <functional>

#include "app/history/store/Store.h"

namespace History {

// Each series of `store` that passes `filter`, in ForEach's order (oldest
// first): the filter as the store's List applies it, its Limit too (the
// newest N). Without a filter, the series are not held in memory, as
// ForEach holds none; with one, only the ids of those that pass are.
void ForEachPassing(TStore& store, const TFilter& filter,
                    const std::function<void(const TStoredSeries&)>& visit);

}  // namespace History
