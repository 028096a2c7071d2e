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

#include "app/history/PgSchema.h"
#include "app/history/Pq.h"
#include "app/history/SeriesRecord.h"
#include "app/history/Store.h"

namespace History {

class TPgStore final : public TStore {
 public:
  // `target`: a server target (Credentials.h).
  TPgStore(const std::string& target, TAccess access);

  [[nodiscard]] const std::string& Name() const override { return Name_; }
  TAppended Append(const TNewSeries& series) override;
  using TStore::List;
  std::vector<TStoredSeries> List(const TFilter& filter) override;
  TStoredSeries Find(const std::string& selector) override;
  nlohmann::json Result(std::int64_t id) override;
  std::string ResultText(std::int64_t id) override;
  nlohmann::json Document(std::int64_t id) override;
  std::vector<TRunPhases> RunPhases(std::int64_t id) override;
  void ForEachRun(std::int64_t id, const std::function<void(const TRunRow&)>& visit) override;
  void ForEach(const std::function<void(const TStoredSeries&)>& visit) override;
  std::vector<TMachineCount> Machines(const TFilter& filter) override;
  std::vector<TStoredSeries> NewestScored(const TFilter& filter, std::int64_t perKey) override;
  std::vector<std::string> HeldUuids(const std::vector<std::string>& uuids) override;
  // A connection of its own to the same database, made as this one was.
  std::unique_ptr<TStore> OpenReader() const override;

  // Makes or upgrades the tables of the database `target` names (it need
  // not hold them yet).
  static TMigration Migrate(const std::string& target);

 private:
  template <typename F>
  auto Guard(F&& body) -> decltype(body());
  std::string DocumentText(std::int64_t id);
  // One reading of a selector, as TSqliteStore's.
  std::optional<TStoredSeries> FindOne(const TSelector& parsed, const std::string& selector);

  // The target as given, password and all, for OpenReader's connections;
  // never shown (Name_ is what messages say).
  std::string Target_;
  std::string Name_;
  std::unique_ptr<Pq::TConnection> Connection_;
};

// What is wrong, in a store's words, for a failure of libpq or the server.
[[noreturn]] void FailPg(const Pq::EPq& error);

}  // namespace History
