#include "app/history/Store.h"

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

#include "app/history/Identity.h"
#include "app/history/RunRows.h"
#include "app/history/Schema.h"
#include "app/result/Keys.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

std::string Text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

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

constexpr const char* kSeriesColumns =
    "id, uuid, stored_utc, time_utc, label, command_line, machine_key, runs, median_score, "
    "precise_score, interval_low, interval_high, valid, invalid_reasons";

TStoredSeries ReadSeries(const Sql::TStatement& row) {
  TStoredSeries series;
  series.Id = row.Int(0);
  series.Uuid = row.Text(1);
  series.StoredUtc = row.Text(2);
  series.TimeUtc = row.Text(3);
  series.Label = row.OptionalText(4);
  if (const auto command = row.OptionalText(5)) {
    series.CommandLine = json::parse(*command).get<std::vector<std::string>>();
  }
  TSeriesSummary& summary = series.Summary;
  summary.MachineKey = row.OptionalText(6);
  summary.Runs = row.Int(7);
  if (!row.IsNull(8)) summary.MedianScore = row.Int(8);
  summary.PreciseScore = row.OptionalReal(9);
  summary.IntervalLow = row.OptionalReal(10);
  summary.IntervalHigh = row.OptionalReal(11);
  if (!row.IsNull(12)) summary.Valid = row.Int(12) != 0;
  summary.InvalidReasons = json::parse(row.Text(13));
  summary.TimeUtc = series.TimeUtc;
  return series;
}

void InsertRun(Sql::TStatement& insert, std::int64_t seriesId, std::int64_t position,
               const json& run) {
  const TRunRow row = SplitRun(run);
  insert.Bind(1, seriesId).Bind(2, position).Bind(3, row.Run).Bind(4, row.Score);
  insert.Bind(5, row.PreciseScore).Bind(6, row.ElapsedTicksMs).Bind(7, row.ElapsedUs);
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
    const int column = 8 + static_cast<int>(p);
    if (row.PhasesUs) {
      insert.Bind(column, (*row.PhasesUs)[p]);
    } else {
      insert.BindNull(column);
    }
  }
  const std::optional<std::int64_t> valid =
      row.Valid ? std::optional<std::int64_t>(*row.Valid ? 1 : 0) : std::nullopt;
  insert.Bind(13, valid).Bind(14, row.InvalidReasons).Bind(15, row.Rest);
  insert.Run();
}

}  // namespace

TStore::TStore(const std::string& path, TAccess access, int busyTimeoutMs) : Path_(path) {
  Open(access, busyTimeoutMs);
}

template <typename F>
auto TStore::Guard(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const Sql::ESqlite& error) {
    Fail(error);
  } catch (const json::exception& error) {
    throw EStoreError(std::string("holds a record that cannot be read (") + error.what() + ")");
  }
}

void TStore::Fail(const Sql::ESqlite& error) const {
  switch (error.Code()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
      char waited[32];
      std::snprintf(waited, sizeof waited, "%g", BusyTimeoutMs_ / 1000.0);
      throw EStoreError(std::string("is locked by another process (waited ") + waited + " s)");
    }
    case SQLITE_READONLY:
      throw EStoreError("cannot be written: it is read-only" + ReadOnlyReason(Path_));
    case SQLITE_FULL:
      throw EStoreError("cannot be written: the disk is full");
    case SQLITE_IOERR:
      throw EStoreError("cannot be read or written (" + SystemReason(error) + ")");
    case SQLITE_CANTOPEN:
      // SQLite names the last file it tried, often the WAL index beside the
      // store, which a read-only directory cannot take.
      if (const std::string reason = ReadOnlyReason(Path_); !reason.empty()) {
        throw EStoreError("cannot be written: it is read-only" + reason);
      }
      throw EStoreError("cannot be opened (" + SystemReason(error) + ")");
    case SQLITE_NOTADB:
      throw EStoreError("is not a Kolmira history (not an SQLite database)");
    case SQLITE_CORRUPT:
      throw EStoreError(std::string("is corrupt (") + error.what() + ")");
    default:
      throw EStoreError(error.what());
  }
}

void TStore::Open(TAccess access, int busyTimeoutMs) {
  BusyTimeoutMs_ = busyTimeoutMs;
  struct stat info {};
  if (access == TAccess::Read && stat(Path_.c_str(), &info) != 0) {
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
        Fail(error);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TStore::OpenOnce(TAccess access) {
  // A store only read, on media that cannot be written, is read as a file
  // that does not change: its WAL index could not be made there.
  const bool immutable = access == TAccess::Read && !ReadOnlyReason(Path_).empty();
  Db_ = std::make_unique<Sql::TDatabase>(immutable ? Path_ : SqliteName(Path_),
                                         access == TAccess::Append ? Sql::TOpen::Create
                                         : immutable               ? Sql::TOpen::Immutable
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

TAppended TStore::Append(const TNewSeries& series) {
  return Guard([&] {
    const json& result = series.Result;
    if (!result.is_object() || !result.contains(Key::kRuns) || !result.at(Key::kRuns).is_array() ||
        !std::all_of(result.at(Key::kRuns).begin(), result.at(Key::kRuns).end(),
                     [](const json& run) { return run.is_object(); })) {
      throw EStoreError("cannot take a result whose runs are not a list of objects");
    }
    const std::string digest = Hex(Fnv1a64(Text(result)), 16);
    std::string uuid = series.Uuid && IsUuid(*series.Uuid) ? *series.Uuid : NewUuid();
    for (char& c : uuid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const TSeriesSummary summary = SummaryOf(result);
    json document = result;
    document.erase(Key::kRuns);
    const std::string stored = NowUtc();

    Sql::TTransaction transaction(*Db_);
    Sql::TStatement existing(*Db_, "SELECT id, uuid FROM series WHERE uuid = ?1 OR digest = ?2");
    existing.Bind(1, uuid).Bind(2, digest);
    if (existing.Step()) return TAppended{existing.Int(0), existing.Text(1), false};

    Sql::TStatement insert(*Db_,
                           "INSERT INTO series (uuid, digest, stored_utc, time_utc, label, "
                           "command_line, machine_key, runs, median_score, precise_score, "
                           "interval_low, interval_high, valid, invalid_reasons, document) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                           "?14, ?15)");
    insert.Bind(1, uuid).Bind(2, digest).Bind(3, stored).Bind(4, summary.TimeUtc.value_or(stored));
    insert.Bind(5, series.Label);
    if (series.CommandLine.empty()) {
      insert.BindNull(6);
    } else {
      insert.Bind(6, CommandLineText(series.CommandLine));
    }
    insert.Bind(7, summary.MachineKey).Bind(8, summary.Runs).Bind(9, summary.MedianScore);
    insert.Bind(10, summary.PreciseScore).Bind(11, summary.IntervalLow);
    insert.Bind(12, summary.IntervalHigh);
    const std::optional<std::int64_t> valid =
        summary.Valid ? std::optional<std::int64_t>(*summary.Valid ? 1 : 0) : std::nullopt;
    insert.Bind(13, valid).Bind(14, Text(summary.InvalidReasons)).Bind(15, Text(document));
    insert.Run();
    const std::int64_t id = Db_->LastInsertId();

    Sql::TStatement run(*Db_,
                        "INSERT INTO runs (series_id, position, run, score, precise_score, "
                        "elapsed_ticks_ms, elapsed_us, preparation_us, ellipses_us, "
                        "rectangles_us, lines_us, tour_us, valid, invalid_reasons, rest) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                        "?15)");
    std::int64_t position = 0;
    for (const json& each : result.at(Key::kRuns)) InsertRun(run, id, position++, each);
    transaction.Commit();
    return TAppended{id, uuid, true};
  });
}

std::vector<TStoredSeries> TStore::List(const TFilter& filter) {
  return Guard([&] {
    const std::string sql = std::string("SELECT ") + kSeriesColumns +
                            " FROM series WHERE (?1 IS NULL OR machine_key = ?1) AND "
                            "(?2 IS NULL OR label = ?2) AND (?3 IS NULL OR time_utc >= ?3) AND "
                            "(?4 IS NULL OR time_utc <= ?4) ORDER BY time_utc DESC, id DESC "
                            "LIMIT ?5";
    Sql::TStatement query(*Db_, sql.c_str());
    query.Bind(1, filter.MachineKey).Bind(2, filter.Label).Bind(3, filter.Since);
    query.Bind(4, filter.Until).Bind(5, filter.Limit.value_or(-1));
    std::vector<TStoredSeries> list;
    while (query.Step()) list.push_back(ReadSeries(query));
    return list;
  });
}

TStoredSeries TStore::Find(const std::string& selector) {
  return Guard([&] {
    std::string sql = std::string("SELECT ") + kSeriesColumns + " FROM series ";
    std::optional<std::int64_t> number;
    const bool digits = !selector.empty() && selector.size() <= 18 &&
                        selector.find_first_not_of("0123456789") == std::string::npos;
    const bool latest = selector == "latest" || selector.rfind("latest~", 0) == 0;
    if (digits) {
      sql += "WHERE id = ?1";
      number = std::stoll(selector);
    } else if (latest) {
      const std::string back = selector.size() > 7 ? selector.substr(7) : "0";
      if (back.empty() || back.size() > 9 ||
          back.find_first_not_of("0123456789") != std::string::npos) {
        throw EStoreError("has no series \"" + selector + "\" (latest~N takes a whole number)");
      }
      sql += "ORDER BY time_utc DESC, id DESC LIMIT 1 OFFSET ?1";
      number = std::stoll(back);
    } else if (selector.size() >= 4 && selector.size() <= 36 &&
               selector.find_first_not_of("0123456789abcdefABCDEF-") == std::string::npos) {
      sql += "WHERE substr(uuid, 1, length(?1)) = lower(?1) LIMIT 2";
    } else {
      throw EStoreError("has no series \"" + selector +
                        "\" (give an id, a UUID or its first digits, latest or latest~N)");
    }
    Sql::TStatement query(*Db_, sql.c_str());
    if (number) {
      query.Bind(1, *number);
    } else {
      query.Bind(1, selector);
    }
    if (!query.Step()) throw EStoreError("has no series \"" + selector + "\"");
    TStoredSeries found = ReadSeries(query);
    if (query.Step()) {
      throw EStoreError("has more than one series whose UUID starts \"" + selector +
                        "\" (give more of it)");
    }
    return found;
  });
}

json TStore::Result(std::int64_t id) {
  return Guard([&] {
    Sql::TStatement series(*Db_, "SELECT document FROM series WHERE id = ?1");
    series.Bind(1, id);
    if (!series.Step()) throw EStoreError("has no series " + std::to_string(id));
    json result = json::parse(series.Text(0));
    Sql::TStatement runs(*Db_,
                         "SELECT run, score, precise_score, elapsed_ticks_ms, elapsed_us, "
                         "preparation_us, ellipses_us, rectangles_us, lines_us, tour_us, valid, "
                         "invalid_reasons, rest FROM runs WHERE series_id = ?1 ORDER BY position");
    runs.Bind(1, id);
    json list = json::array();
    const auto optionalInt = [&runs](int column) -> std::optional<std::int64_t> {
      if (runs.IsNull(column)) return std::nullopt;
      return runs.Int(column);
    };
    while (runs.Step()) {
      TRunRow row;
      row.Run = optionalInt(0);
      row.Score = optionalInt(1);
      row.PreciseScore = runs.OptionalReal(2);
      row.ElapsedTicksMs = optionalInt(3);
      row.ElapsedUs = optionalInt(4);
      if (!runs.IsNull(5)) {
        row.PhasesUs.emplace();
        for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
          (*row.PhasesUs)[p] = runs.Int(5 + static_cast<int>(p));
        }
      }
      if (!runs.IsNull(10)) row.Valid = runs.Int(10) != 0;
      row.InvalidReasons = runs.OptionalText(11);
      row.Rest = runs.OptionalText(12);
      list.push_back(JoinRun(row));
    }
    result[Key::kRuns] = std::move(list);
    return result;
  });
}

void TStore::ForEach(const std::function<void(const TStoredSeries&)>& visit) {
  Guard([&] {
    const std::string sql = std::string("SELECT ") + kSeriesColumns + " FROM series ORDER BY id";
    Sql::TStatement query(*Db_, sql.c_str());
    while (query.Step()) visit(ReadSeries(query));
  });
}

std::string TStore::IntegrityCheck() {
  return Guard([&] {
    Sql::TStatement check(*Db_, "PRAGMA integrity_check");
    std::string verdict;
    while (check.Step()) verdict += (verdict.empty() ? "" : "; ") + check.Text(0);
    return verdict;
  });
}

std::string DefaultStorePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return base + "/kolmira/history.db";
}

std::string CommandLineText(const std::vector<std::string>& arguments) {
  return Text(json(arguments));
}

}  // namespace History
