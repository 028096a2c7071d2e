// The history store that a fleet of machines shares: a PostgreSQL
// database, reached through libpq, with the SQLite store's tables.
//
// Opening never changes the schema: a database without the tables, or
// with an older or newer version of them, is refused with one line (only
// `history migrate`, MigratePg, makes or changes them). Appending is one
// transaction; a series already stored, by its UUID or its result, is
// found by the tables' unique constraints, so processes appending the same
// series at once store it once.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/history/store/SqlStore.h"
#include "app/history/store/pg/PgSchema.h"
#include "app/history/store/pg/Pq.h"

namespace History {

class TPgStore final : public TSqlStore {
 public:
  // `target`: a server target (Credentials.h).
  TPgStore(const std::string& target, TAccess access);

  // OpenReader: a connection of its own to the same database, made as this
  // one was.
#include "app/history/store/StoreOverrides.def"

  // Makes or upgrades the tables of the database `target` names (it need
  // not hold them yet).
  static TMigration Migrate(const std::string& target);

 private:
  std::vector<TStoredSeries> SeriesOf(const TQuery& query) override;
  std::vector<TMachineCount> MachinesOf(const TQuery& query) override;
  template <typename F>
  auto Guard(F&& body) -> decltype(body());

  // The target as given, password and all, for OpenReader's connections;
  // never shown (Name_ is what messages say).
  std::string Target_;
  std::string Name_;
  std::unique_ptr<Pq::TConnection> Connection_;
};

// What is wrong, in a store's words, for a failure of libpq or the server.
EStoreError PgStoreError(const Pq::EPq& error);

}  // namespace History
