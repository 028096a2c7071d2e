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

#include "app/history/SeriesRecord.h"
#include "app/history/Sqlite.h"
#include "app/history/Store.h"

namespace History {

inline constexpr int kBusyTimeoutMs = 5000;

class TSqliteStore final : public TStore {
 public:
  TSqliteStore(std::string path, TAccess access, int busyTimeoutMs = kBusyTimeoutMs);

  [[nodiscard]] const std::string& Name() const override { return Path_; }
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
  std::unique_ptr<TStore> OpenReader() const override;
  std::vector<std::string> HeldUuids(const std::vector<std::string>& uuids) override;

  // PRAGMA integrity_check's verdict: "ok", or what it found.
  std::string IntegrityCheck();

 private:
  void Open(TAccess access, int busyTimeoutMs);
  void OpenOnce(TAccess access);
  [[noreturn]] void Fail(const Sql::ESqlite& error) const;
  template <typename F>
  auto Guard(F&& body) -> decltype(body());
  // The statement of `sql`, one of this file's constants, prepared once
  // per connection: a page of every series asks each one's document and
  // phases, and preparing those 20,000 statements anew was a seventh of
  // its time. Each use resets it after (Sql::TResetAfter).
  Sql::TStatement& Prepared(const char* sql);
  // One reading of a selector: none when nothing matches; throws when a
  // UUID's start matches more than one series.
  std::optional<TStoredSeries> FindOne(const TSelector& parsed, const std::string& selector);

  std::string Path_;
  std::unique_ptr<Sql::TDatabase> Db_;
  // After Db_, so destroyed before it.
  std::map<const char*, std::unique_ptr<Sql::TStatement>> Prepared_;
  int BusyTimeoutMs_ = kBusyTimeoutMs;
};

}  // namespace History
