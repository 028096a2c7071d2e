#include "app/history/store/sqlite/SqliteStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "app/history/store/RunRows.h"
#include "app/history/store/SeriesRecord.h"
#include "app/history/store/StoreGuard.h"
#include "app/history/store/StoreRows.h"
#include "app/history/store/StoreSql.h"
#include "app/history/store/sqlite/Schema.h"
#include "app/result/Keys.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

// SQLite reads a name starting "file:" as a URI when URIs are enabled, and
// ":memory:" as no file at all: "./" keeps a relative name a file's.
std::string SqliteName(const std::string& path) {
  return !path.empty() && path.front() == '/' ? path : "./" + path;
}

// Makes each missing directory above `path`, private to the user (as the
// XDG base directory rules ask of the data directory).
void MakeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      throw EStoreError("cannot be created (" + dir + ": " + std::strerror(errno) + ")");
    }
  }
}

std::string SystemReason(const Sql::ESqlite& error) {
  return error.SystemErrno() != 0 ? std::strerror(error.SystemErrno()) : error.what();
}

// " (Read-only file system)" when the store or its directory cannot be
// written, in the system's words; empty when both can.
std::string ReadOnlyReason(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
  for (const std::string& each : {path, dir}) {
    if (access(each.c_str(), W_OK) != 0 && errno != ENOENT) {
      return std::string(" (") + std::strerror(errno) + ")";
    }
  }
  return {};
}

// An append's values, bound to the statement's parameters (WriteAt's
// places, from 0, after `first`).
struct TBoundValues {
  Sql::TStatement& Statement;
  int First = 0;
  void Put(int place, const auto& value) { Statement.Bind(First + place + 1, value); }
};

void Bind(Sql::TStatement& statement, const TQuery& query) {
  for (std::size_t i = 0; i < query.Values.size(); ++i) {
    std::visit([&](const auto& value) { statement.Bind(static_cast<int>(i) + 1, value); },
               query.Values[i]);
  }
}

// Each row of `sql`'s answer, bound to its values, as `read` reads it.
template <typename T, typename TRead>
std::vector<T> Rows(Sql::TDatabase& db, const TQuery& query, const TRead& read) {
  Sql::TStatement statement(db, query.Sql.c_str());
  Bind(statement, query);
  std::vector<T> rows;
  while (statement.Step()) rows.push_back(read(statement));
  return rows;
}

}  // namespace

TSqliteStore::TSqliteStore(std::string path, TAccess access, int busyTimeoutMs)
    : TSqlStore(TDialect::Sqlite), Path_(std::move(path)) {
  Open(access, busyTimeoutMs);
}

const std::string& TSqliteStore::Name() const { return Path_; }

template <typename F>
auto TSqliteStore::Guard(F&& body) -> decltype(body()) {
  return GuardStore<Sql::ESqlite>(std::forward<F>(body),
                                  [this](const Sql::ESqlite& error) { return Error(error); });
}

EStoreError TSqliteStore::Error(const Sql::ESqlite& error) const {
  switch (error.Code()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
      char waited[32];
      std::snprintf(waited, sizeof waited, "%g", BusyTimeoutMs_ / 1000.0);
      return EStoreError(std::string("is locked by another process (waited ") + waited + " s)");
    }
    case SQLITE_READONLY:
      return EStoreError("cannot be written: it is read-only" + ReadOnlyReason(Path_));
    case SQLITE_FULL:
      return EStoreError("cannot be written: the disk is full");
    case SQLITE_IOERR:
      return EStoreError("cannot be read or written (" + SystemReason(error) + ")");
    case SQLITE_CANTOPEN:
      // SQLite names the last file it tried, often the WAL index beside the
      // store, which a read-only directory cannot take.
      if (const std::string reason = ReadOnlyReason(Path_); !reason.empty()) {
        return EStoreError("cannot be written: it is read-only" + reason);
      }
      return EStoreError("cannot be opened (" + SystemReason(error) + ")");
    case SQLITE_NOTADB:
      return EStoreError("is not a Kolmira history (not an SQLite database)");
    case SQLITE_CORRUPT:
      return EStoreError(std::string("is corrupt (") + error.what() + ")");
    default:
      return EStoreError(error.what());
  }
}

void TSqliteStore::Open(TAccess access, int busyTimeoutMs) {
  BusyTimeoutMs_ = busyTimeoutMs;
  struct stat info {};
  if (access != TAccess::Append && stat(Path_.c_str(), &info) != 0) {
    throw EStoreError(errno == ENOENT
                          ? "does not exist (no series has been stored there)"
                          : std::string("cannot be opened (") + std::strerror(errno) + ")");
  }
  if (access == TAccess::Append) MakeParents(Path_);
  // While a store is being made, its journal mode changes from rollback to
  // WAL; two processes doing that at once can deadlock on the file's locks,
  // and SQLite then answers SQLITE_BUSY at once rather than through the
  // busy timeout. Nothing is half done then: the whole opening is tried
  // again until the timeout has passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyTimeoutMs);
  for (;;) {
    try {
      OpenOnce(access);
      return;
    } catch (const Sql::ESqlite& error) {
      Db_.reset();
      if (error.Code() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
        throw Error(error);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TSqliteStore::OpenOnce(TAccess access) {
  // A store only read, on media that cannot be written, is read as a file
  // that does not change: its WAL index could not be made there.
  const bool immutable = access == TAccess::Read && !ReadOnlyReason(Path_).empty();
  Db_ = std::make_unique<Sql::TDatabase>(immutable ? Path_ : SqliteName(Path_),
                                         access != TAccess::Read ? Sql::TOpen::Create
                                         : immutable             ? Sql::TOpen::Immutable
                                                                 : Sql::TOpen::ReadOnly);
  Db_->SetBusyTimeout(BusyTimeoutMs_);
  const TSchemaState state = ReadSchemaState(*Db_);
  if (state.Version > kSchemaVersion) {
    throw EStoreError("was made by a newer kolmira-bench (schema version " +
                      std::to_string(state.Version) + "; this one reads up to " +
                      std::to_string(kSchemaVersion) + ")");
  }
  if (!state.Empty && state.ApplicationId != kApplicationId) {
    throw EStoreError("is not a Kolmira history (another program's SQLite database)");
  }
  if (access == TAccess::Read) {
    if (state.Version < kSchemaVersion) {
      throw EStoreError(state.Empty ? "holds no history"
                                    : "is of an older schema; appending a series brings it "
                                      "up to date");
    }
    return;
  }
  // WAL: readers never block the writer, and appends from other processes
  // wait for each other (the busy timeout) rather than fail.
  {
    Sql::TStatement wal(*Db_, "PRAGMA journal_mode = WAL");
    wal.Run();
  }
  Migrate(*Db_, state);
}

TAppended TSqliteStore::Append(const TNewSeries& series) {
  return Guard([&] {
    const TSeriesRecord record = RecordOf(series);
    Sql::TTransaction transaction(*Db_);
    const auto existing =
        Rows<TAppended>(*Db_, ExistingQuery(TDialect::Sqlite, record), [](const auto& row) {
          return TAppended{row.Int(0), row.Text(1), false};
        });
    if (!existing.empty()) return existing.front();

    const std::string seriesSql = SeriesInsertSql(TDialect::Sqlite);
    Sql::TStatement insert(*Db_, seriesSql.c_str());
    TBoundValues seriesValues{insert};
    WriteSeries(seriesValues, record);
    insert.Run();
    const std::int64_t id = Db_->LastInsertId();

    const std::string runSql = RunInsertSql(TDialect::Sqlite, 1);
    Sql::TStatement run(*Db_, runSql.c_str());
    TBoundValues runValues{run};
    std::int64_t position = 0;
    for (const json& each : series.Result.at(Key::kRuns)) {
      WriteRun(runValues, id, position++, SplitRun(each));
      run.Run();
    }
    transaction.Commit();
    return TAppended{id, record.Uuid, true};
  });
}

std::vector<TStoredSeries> TSqliteStore::SeriesOf(const TQuery& query) {
  return Guard([&] { return Rows<TStoredSeries>(*Db_, query, ReadSeries<Sql::TStatement>); });
}

std::vector<TMachineCount> TSqliteStore::MachinesOf(const TQuery& query) {
  return Guard([&] { return Rows<TMachineCount>(*Db_, query, ReadMachineCount<Sql::TStatement>); });
}

Sql::TStatement& TSqliteStore::Prepared(const std::string& sql) {
  std::unique_ptr<Sql::TStatement>& statement = Prepared_[&sql];
  if (!statement) statement = std::make_unique<Sql::TStatement>(*Db_, sql.c_str());
  return *statement;
}

json TSqliteStore::Document(std::int64_t id) {
  return Guard([&] {
    Sql::TStatement& series = Prepared(DocumentSql(TDialect::Sqlite));
    const Sql::TResetAfter done(series);
    series.Bind(1, id);
    if (!series.Step()) throw EStoreError("has no series " + std::to_string(id));
    return json::parse(series.Text(0));
  });
}

std::vector<TRunPhases> TSqliteStore::RunPhases(std::int64_t id) {
  return Guard([&] {
    Sql::TStatement& runs = Prepared(PhasesOfSeriesSql(TDialect::Sqlite));
    const Sql::TResetAfter done(runs);
    runs.Bind(1, id);
    std::vector<TRunPhases> phases;
    while (runs.Step()) phases.push_back(ReadRunPhases(runs));
    return phases;
  });
}

void TSqliteStore::ForEachRun(std::int64_t id, const std::function<void(const TRunRow&)>& visit) {
  Guard([&] {
    Sql::TStatement runs(*Db_, RunsOfSeriesSql(TDialect::Sqlite).c_str());
    runs.Bind(1, id);
    while (runs.Step()) visit(ReadRunRow(runs));
  });
}

void TSqliteStore::ForEach(const std::function<void(const TStoredSeries&)>& visit) {
  Guard([&] {
    const std::string sql = AllSeriesSql();
    Sql::TStatement query(*Db_, sql.c_str());
    while (query.Step()) visit(ReadSeries(query));
  });
}

std::unique_ptr<TStore> TSqliteStore::OpenReader() const {
  return std::make_unique<TSqliteStore>(Path_, TAccess::Read, BusyTimeoutMs_);
}

std::vector<std::string> TSqliteStore::HeldUuids(const std::vector<std::string>& uuids) {
  return Guard([&] {
    // One lookup in the UUID's unique index each.
    Sql::TStatement query(*Db_, "SELECT uuid FROM series WHERE uuid = ?1");
    std::vector<std::string> held;
    for (const std::string& uuid : uuids) {
      query.Bind(1, uuid);
      if (query.Step()) held.push_back(query.Text(0));
      query.Reset();
    }
    return held;
  });
}

std::string TSqliteStore::IntegrityCheck() {
  return Guard([&] {
    Sql::TStatement check(*Db_, "PRAGMA integrity_check");
    std::string verdict;
    while (check.Step()) verdict += (verdict.empty() ? "" : "; ") + check.Text(0);
    return verdict;
  });
}

TDecision TSqliteStore::Decide(TDecisionKind kind, std::int64_t seriesId,
                               const std::string& reason) {
  return Guard([&] {
    Sql::TTransaction transaction(*Db_);
    TDecision decision = DecisionOf(kind, seriesId, reason);
    {
      Sql::TStatement uuid(*Db_, UuidOfSeriesSql(TDialect::Sqlite).c_str());
      uuid.Bind(1, seriesId);
      if (!uuid.Step()) throw EStoreError("has no series " + std::to_string(seriesId));
      decision.SeriesUuid = uuid.Text(0);
    }
    if (kind == TDecisionKind::Delete) {
      // The runs by name: SQLite enforces no foreign key unless asked to.
      for (const std::string* sql :
           {&DeleteRunsSql(TDialect::Sqlite), &DeleteSeriesSql(TDialect::Sqlite)}) {
        Sql::TStatement remove(*Db_, sql->c_str());
        remove.Bind(1, seriesId);
        remove.Run();
      }
    }
    const std::string insertSql = DecisionInsertSql(TDialect::Sqlite);
    Sql::TStatement insert(*Db_, insertSql.c_str());
    TBoundValues values{insert};
    WriteDecision(values, decision);
    insert.Run();
    decision.Id = Db_->LastInsertId();
    transaction.Commit();
    return decision;
  });
}

std::vector<TDecision> TSqliteStore::Decisions() {
  return Guard([&] {
    return Rows<TDecision>(*Db_, TQuery{DecisionsSql(), {}}, ReadDecision<Sql::TStatement>);
  });
}

}  // namespace History
