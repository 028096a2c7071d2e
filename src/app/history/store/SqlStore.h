// A store on an SQL database (TSqliteStore, TPgStore): the queries that
// find series, written once on the SQL of StoreSql.h. Each store gives its
// dialect and runs a query in its database's own way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/history/store/Store.h"
#include "app/history/store/StoreSql.h"

namespace History {

class TSqlStore : public TStore {
 public:
  using TStore::List;
  std::vector<TStoredSeries> List(const TFilter& filter) final;
  TStoredSeries Find(const std::string& selector) final;
  std::vector<TMachineCount> Machines(const TFilter& filter) final;
  std::vector<TStoredSeries> NewestScored(const TFilter& filter, std::int64_t perKey) final;

 protected:
  explicit TSqlStore(TDialect dialect) : Dialect_(dialect) {}
  [[nodiscard]] TDialect Dialect() const { return Dialect_; }

  // The rows of the query's answer: series (ReadSeries), or machine keys
  // and their counts (ReadMachineCount). Failures are the store's
  // EStoreError.
  virtual std::vector<TStoredSeries> SeriesOf(const TQuery& query) = 0;
  virtual std::vector<TMachineCount> MachinesOf(const TQuery& query) = 0;

 private:
  TDialect Dialect_;
};

}  // namespace History
