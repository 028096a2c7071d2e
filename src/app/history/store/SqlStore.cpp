/*
 * Turns each lookup into a query in the store's dialect and hands it to the derived store's
 * SeriesOf or MachinesOf to run.
 */
#include "app/history/store/SqlStore.h"

#include "app/history/store/SeriesRecord.h"

namespace History {

std::vector<TStoredSeries> TSqlStore::List(const TFilter& filter) {
  return SeriesOf(ListQuery(Dialect_, filter));
}

TStoredSeries TSqlStore::Find(const std::string& selector) {
  // FindSeries may call this twice, for an id and then a UUID's start; both pass on the selector
  // as typed.
  return FindSeries(selector, [&](const TSelector& parsed) {
    return OneSeries(SeriesOf(FindQuery(Dialect_, parsed)), selector);
  });
}

std::vector<TMachineCount> TSqlStore::Machines(const TFilter& filter) {
  return MachinesOf(MachinesQuery(Dialect_, filter));
}

std::vector<TStoredSeries> TSqlStore::NewestScored(const TFilter& filter, std::int64_t perKey) {
  return SeriesOf(NewestScoredQuery(Dialect_, filter, perKey));
}

}  // namespace History
