// The history store of one machine: an SQLite file.
//
// Opening a store never changes one it cannot use: a file of a newer
// schema, another program's database, or one that is not a database is
// refused before anything is written. Appending is one transaction (the
// series and all its runs, or nothing), in WAL mode with a busy timeout, so
// processes appending at once wait for each other and lose nothing.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/history/store/SqlStore.h"
#include "app/history/store/sqlite/Sqlite.h"

namespace History {

inline constexpr int kBusyTimeoutMs = 5000;

class TSqliteStore final : public TSqlStore {
 public:
  TSqliteStore(std::string path, TAccess access, int busyTimeoutMs = kBusyTimeoutMs);

#include "app/history/store/StoreOverrides.def"

  // PRAGMA integrity_check's verdict: "ok", or what it found.
  std::string IntegrityCheck();

 private:
  void Open(TAccess access, int busyTimeoutMs);
  void OpenOnce(TAccess access);
  // What is wrong with the store, as SQLite's failure shows it.
  [[nodiscard]] EStoreError Error(const Sql::ESqlite& error) const;
  std::vector<TStoredSeries> SeriesOf(const TQuery& query) override;
  std::vector<TMachineCount> MachinesOf(const TQuery& query) override;
  template <typename F>
  auto Guard(F&& body) -> decltype(body());
  // The statement of `sql`, one of StoreSql.h's constant statements (the
  // same object on every call), prepared once per connection: a page of
  // every series asks each one's document and phases, and preparing those
  // 20,000 statements anew was a seventh of its time. Each use resets it
  // after (Sql::TResetAfter).
  Sql::TStatement& Prepared(const std::string& sql);

  std::string Path_;
  std::unique_ptr<Sql::TDatabase> Db_;
  // After Db_, so destroyed before it.
  std::map<const std::string*, std::unique_ptr<Sql::TStatement>> Prepared_;
  int BusyTimeoutMs_ = kBusyTimeoutMs;
};

}  // namespace History
