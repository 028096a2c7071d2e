/*
 * Keeps each series as one row of summary columns plus a JSON document, and its runs as rows of
 * their own, ordered by position. The constructor opens the file, checks its schema and, for
 * appending, brings it up to date. Append splits a result into these rows in one transaction, and
 * Result and ResultText join them again. Queries run inside Guard, which turns SQLite and JSON
 * errors into EStoreError; the messages are phrases such as "is corrupt", worded to follow the
 * name of the store. The column lists and the numbers used to bind and read them must change
 * together.
 */
#include "app/history/SqliteStore.h"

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

#include "app/history/RunRows.h"
#include "app/history/Schema.h"
#include "app/history/SeriesRecord.h"
#include "app/history/SqliteFilter.h"
#include "app/result/Keys.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

// SQLite reads a name starting "file:" as a URI when URIs are enabled, and
// ":memory:" as no file at all: "./" keeps a relative name a file's.
std::string SqliteName(const std::string& path) {
  // "file:a" becomes "./file:a" and ":memory:" becomes "./:memory:"; an absolute path can be
  // neither form and stays as it is.
  return !path.empty() && path.front() == '/' ? path : "./" + path;
}

// Makes each missing directory above `path`, private to the user (as the
// XDG base directory rules ask of the data directory).
void MakeParents(const std::string& path) {
  // The search starts at 1 so that the root's own slash does not yield an empty name.
  // "/data/k/h.db" makes "/data" and then "/data/k"; the last part, the store itself, is never
  // made here.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string dir = path.substr(0, slash);
    // EEXIST is the usual case, and also covers another process making the same directory first.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
      throw EStoreError("cannot be created (" + dir + ": " + std::strerror(errno) + ")");
    }
  }
}

std::string SystemReason(const Sql::ESqlite& error) {
  // The errno text names the cause, such as a full or failing device, where SQLite's own message
  // is often general.
  return error.SystemErrno() != 0 ? std::strerror(error.SystemErrno()) : error.what();
}

// " (Read-only file system)" when the store or its directory cannot be
// written, in the system's words; empty when both can.
std::string ReadOnlyReason(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "h.db" gives ".", and "/h.db" gives "/": its slash is at 0, and the max keeps that one
  // character.
  const std::string dir =
      slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1));
  for (const std::string& each : {path, dir}) {
    // A store that does not exist yet is no obstacle, so ENOENT is passed over. The directory
    // counts as well because SQLite makes its WAL files beside the store.
    if (access(each.c_str(), W_OK) != 0 && errno != ENOENT) {
      return std::string(" (") + std::strerror(errno) + ")";
    }
  }
  return {};
}

// ReadSeries reads these by position, so a column put in the middle shifts the numbers there.
// NewestScored also selects them from a subquery by the same names, so they have to stay plain
// column names.
constexpr const char* kSeriesColumns =
    "id, uuid, stored_utc, time_utc, label, command_line, machine_key, runs, median_score, "
    "precise_score, interval_low, interval_high, valid, invalid_reasons";

// Expects a row selected with kSeriesColumns. Everything is copied out, so the result outlives the
// statement's next step.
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
  // Int reads NULL as 0, so the check keeps "no median" apart from a median of 0; the same holds
  // for valid below, where 0 means judged invalid.
  if (!row.IsNull(8)) summary.MedianScore = row.Int(8);
  summary.PreciseScore = row.OptionalReal(9);
  summary.IntervalLow = row.OptionalReal(10);
  summary.IntervalHigh = row.OptionalReal(11);
  if (!row.IsNull(12)) summary.Valid = row.Int(12) != 0;
  summary.InvalidReasons = json::parse(row.Text(13));
  // The time has one column but two places in the result, the series and its summary.
  summary.TimeUtc = series.TimeUtc;
  return series;
}

// Stores one run through a statement prepared by Append and shared by all runs of the series.
// `position` is the run's place in the array, from 0, and is what later restores the order; the
// run's own number is optional and not used for that.
void InsertRun(Sql::TStatement& insert, std::int64_t seriesId, std::int64_t position,
               const json& run) {
  const TRunRow row = SplitRun(run);
  insert.Bind(1, seriesId).Bind(2, position).Bind(3, row.Run).Bind(4, row.Score);
  insert.Bind(5, row.PreciseScore).Bind(6, row.ElapsedTicksMs).Bind(7, row.ElapsedUs);
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
    // Phase p goes to parameter 8 + p, so preparation_us is ?8 and tour_us ?12. Either all the
    // phases are bound or all are NULL, which RunRowAt relies on.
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
  // Run also resets the statement and clears its bindings, which leaves it ready for the next run.
  insert.Run();
}

}  // namespace

TSqliteStore::TSqliteStore(std::string path, TAccess access, int busyTimeoutMs)
    : Path_(std::move(path)) {
  Open(access, busyTimeoutMs);
}

namespace {

// A series' runs in order, their columns as RunRowAt reads them.
constexpr const char* kRunsOfSeries =
    "SELECT run, score, precise_score, elapsed_ticks_ms, elapsed_us, "
    "preparation_us, ellipses_us, rectangles_us, lines_us, tour_us, valid, "
    "invalid_reasons, rest FROM runs WHERE series_id = ?1 ORDER BY position";

// The reverse of InsertRun's binding, for a row of kRunsOfSeries. Columns count from 0 and that
// query leaves out series_id and position, so the score bound as ?4 is column 1 here.
TRunRow RunRowAt(const Sql::TStatement& runs) {
  const auto optionalInt = [&runs](int column) -> std::optional<std::int64_t> {
    if (runs.IsNull(column)) return std::nullopt;
    return runs.Int(column);
  };
  TRunRow row;
  row.Run = optionalInt(0);
  row.Score = optionalInt(1);
  row.PreciseScore = runs.OptionalReal(2);
  row.ElapsedTicksMs = optionalInt(3);
  row.ElapsedUs = optionalInt(4);
  // The first phase column stands for all of them, since InsertRun writes the phases together or
  // not at all.
  if (!runs.IsNull(5)) {
    row.PhasesUs.emplace();
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
      (*row.PhasesUs)[p] = runs.Int(5 + static_cast<int>(p));
    }
  }
  if (!runs.IsNull(10)) row.Valid = runs.Int(10) != 0;
  row.InvalidReasons = runs.OptionalText(11);
  row.Rest = runs.OptionalText(12);
  return row;
}

}  // namespace

template <typename F>
auto TSqliteStore::Guard(F&& body) -> decltype(body()) {
  // The body's value is handed straight back. Visitors called by ForEach and ForEachRun run inside
  // this try too, so a JSON exception of theirs is also reported as an unreadable record.
  try {
    return body();
  } catch (const Sql::ESqlite& error) {
    Fail(error);
  } catch (const json::exception& error) {
    throw EStoreError(std::string("holds a record that cannot be read (") + error.what() + ")");
  }
}

// Chooses the wording by the primary code; ESqlite has already dropped the extended part, so the
// cases need not list the variants.
void TSqliteStore::Fail(const Sql::ESqlite& error) const {
  switch (error.Code()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: {
      char waited[32];
      // %g drops trailing zeros: 5000 ms prints as "5" and 2500 ms as "2.5".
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

void TSqliteStore::Open(TAccess access, int busyTimeoutMs) {
  // Set before the first try, because OpenOnce hands it to the connection and Fail prints it.
  BusyTimeoutMs_ = busyTimeoutMs;
  struct stat info {};
  // Asked before SQLite is, so that a store never made gets a message of its own. Appending skips
  // this, since it creates the file.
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
  // Only a busy store is tried again. An EStoreError from the schema checks leaves the loop at
  // once, since waiting would not change the answer. The deadline is looked at after a try, so a
  // timeout of 0 still gives one; a try may itself wait for locks and end after the deadline.
  for (;;) {
    try {
      OpenOnce(access);
      return;
    } catch (const Sql::ESqlite& error) {
      // Closes the half-opened connection, so its locks are let go before the pause and the next
      // try starts afresh. The exception holds its own copy of the message, which Fail can still
      // use.
      Db_.reset();
      if (error.Code() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) {
        Fail(error);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TSqliteStore::OpenOnce(TAccess access) {
  // A store only read, on media that cannot be written, is read as a file
  // that does not change: its WAL index could not be made there.
  const bool immutable = access == TAccess::Read && !ReadOnlyReason(Path_).empty();
  // The immutable mode gets the bare path because TDatabase makes an escaped URI of it; the others
  // need SqliteName to keep the name from being read as something else.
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
  // A database just created has no application id yet, so an empty one passes and is left to the
  // steps below.
  if (!state.Empty && state.ApplicationId != kApplicationId) {
    throw EStoreError("is not a Kolmira history (another program's SQLite database)");
  }
  if (access == TAccess::Read) {
    // A reader changes nothing in the file, so it cannot migrate an older schema and has to turn
    // it down.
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
    // SQLite cannot switch to WAL inside a transaction, so this runs on its own. The inner block
    // finalizes the statement before the migration begins.
    Sql::TStatement wal(*Db_, "PRAGMA journal_mode = WAL");
    wal.Run();
  }
  Migrate(*Db_, state);
}

TAppended TSqliteStore::Append(const TNewSeries& series) {
  return Guard([&] {
    // The record is prepared before the transaction starts, so the write lock is not held during
    // that work.
    const TSeriesRecord record = RecordOf(series);
    Sql::TTransaction transaction(*Db_);
    // The lookup runs under the write lock that BEGIN IMMEDIATE took, so no other process can add
    // the same series between this check and the insert.
    Sql::TStatement existing(*Db_, "SELECT id, uuid FROM series WHERE uuid = ?1 OR digest = ?2");
    existing.Bind(1, record.Uuid).Bind(2, record.Digest);
    // A match on either the UUID or the digest counts as already stored. The answer carries the
    // stored id and UUID, which may differ from the new record's, and false for "not added".
    // Leaving here rolls back a transaction that has written nothing.
    if (existing.Step()) return TAppended{existing.Int(0), existing.Text(1), false};

    Sql::TStatement insert(*Db_,
                           "INSERT INTO series (uuid, digest, stored_utc, time_utc, label, "
                           "command_line, machine_key, runs, median_score, precise_score, "
                           "interval_low, interval_high, valid, invalid_reasons, document) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                           "?14, ?15)");
    const TSeriesSummary& summary = record.Summary;
    insert.Bind(1, record.Uuid).Bind(2, record.Digest).Bind(3, record.StoredUtc);
    insert.Bind(4, record.TimeUtc).Bind(5, record.Label).Bind(6, record.CommandLine);
    // An empty optional binds as NULL, which ReadSeries turns back into none.
    insert.Bind(7, summary.MachineKey).Bind(8, summary.Runs).Bind(9, summary.MedianScore);
    insert.Bind(10, summary.PreciseScore).Bind(11, summary.IntervalLow);
    insert.Bind(12, summary.IntervalHigh).Bind(13, record.Valid);
    insert.Bind(14, record.InvalidReasons).Bind(15, record.Document);
    insert.Run();
    // Taken before the runs go in, as their inserts can replace the connection's last id.
    const std::int64_t id = Db_->LastInsertId();

    Sql::TStatement run(*Db_,
                        "INSERT INTO runs (series_id, position, run, score, precise_score, "
                        "elapsed_ticks_ms, elapsed_us, preparation_us, ellipses_us, "
                        "rectangles_us, lines_us, tour_us, valid, invalid_reasons, rest) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
                        "?15)");
    std::int64_t position = 0;
    for (const json& each : series.Result.at(Key::kRuns)) InsertRun(run, id, position++, each);
    // A failure before this line undoes the series row along with its runs, so no series is left
    // with part of them.
    transaction.Commit();
    return TAppended{id, record.Uuid, true};
  });
}

std::vector<TStoredSeries> TSqliteStore::List(const TFilter& filter) {
  return Guard([&] {
    const TSqliteFilter where = SqliteFilter(filter);
    // "WHERE 1" is there for the conditions to follow, as each begins with its own AND; with none
    // set it stands alone. With a label and a since they use ?1 and ?2, and the limit is ?3. The
    // id settles the order of series with equal times.
    const std::string sql = std::string("SELECT ") + kSeriesColumns + " FROM series WHERE 1" +
                            where.Conditions + " ORDER BY time_utc DESC, id DESC LIMIT ?" +
                            std::to_string(where.Next());
    Sql::TStatement query(*Db_, sql.c_str());
    where.Bind(query);
    // SQLite takes a negative LIMIT as no limit.
    query.Bind(where.Next(), filter.Limit.value_or(-1));
    std::vector<TStoredSeries> list;
    while (query.Step()) list.push_back(ReadSeries(query));
    return list;
  });
}

TStoredSeries TSqliteStore::Find(const std::string& selector) {
  return Guard([&] {
    return FindSeries(selector, [&](const TSelector& parsed) { return FindOne(parsed, selector); });
  });
}

// Looks up one parsed selector and gives none when nothing matches. `selector`, the text as it was
// typed, serves only for the message.
std::optional<TStoredSeries> TSqliteStore::FindOne(const TSelector& parsed,
                                                   const std::string& selector) {
  std::string sql = std::string("SELECT ") + kSeriesColumns + " FROM series ";
  switch (parsed.Kind) {
    case TSelector::TKind::Id:
      sql += "WHERE id = ?1";
      break;
    case TSelector::TKind::Latest:
      // The number is how many newer series to skip: 0 is the newest, 1 the one before it.
      sql += "ORDER BY time_utc DESC, id DESC LIMIT 1 OFFSET ?1";
      break;
    case TSelector::TKind::UuidStart:
      // substr compares the start literally, whereas LIKE would read '%' and '_' as wildcards and
      // ignore case. Two rows are enough to show that the start is ambiguous.
      sql += "WHERE substr(uuid, 1, length(?1)) = ?1 LIMIT 2";
      break;
  }
  Sql::TStatement query(*Db_, sql.c_str());
  if (parsed.Kind == TSelector::TKind::UuidStart) {
    query.Bind(1, parsed.UuidStart);
  } else {
    query.Bind(1, parsed.Number);
  }
  if (!query.Step()) return std::nullopt;
  // Copied before the second Step, which moves the statement off this row.
  TStoredSeries found = ReadSeries(query);
  if (query.Step()) {
    throw EStoreError("has more than one series whose UUID starts \"" + selector +
                      "\" (give more of it)");
  }
  return found;
}

// Builds the result as text, without holding all its runs as JSON values. ResultTextStart has to
// leave off inside the open array of runs, as this adds the runs with commas between them and
// closes with "]}"; a series without runs gets the closing alone.
std::string TSqliteStore::ResultText(std::int64_t id) {
  return Guard([&] {
    Sql::TStatement series(*Db_, "SELECT document FROM series WHERE id = ?1");
    series.Bind(1, id);
    if (!series.Step()) throw EStoreError("has no series " + std::to_string(id));
    std::string text = ResultTextStart(json::parse(series.Text(0)));
    // The first statement still stands on its row, which keeps its read transaction open, so the
    // runs come from the same snapshot as the document.
    Sql::TStatement runs(*Db_, kRunsOfSeries);
    runs.Bind(1, id);
    bool first = true;
    while (runs.Step()) {
      if (!first) text += ',';
      first = false;
      text += JoinRunText(RunRowAt(runs));
    }
    return text + "]}";
  });
}

// Prepares a statement on first use and keeps it for later calls. The caller must reset it when
// done, as Document and RunPhases do through TResetAfter, or it would go on holding its read
// transaction.
Sql::TStatement& TSqliteStore::Prepared(const char* sql) {
  std::unique_ptr<Sql::TStatement>& statement = Prepared_[sql];
  // If preparing throws, the slot stays empty and the next call tries again.
  if (!statement) statement = std::make_unique<Sql::TStatement>(*Db_, sql);
  return *statement;
}

namespace {

constexpr const char* kDocumentOf = "SELECT document FROM series WHERE id = ?1";
constexpr const char* kPhasesOf =
    "SELECT preparation_us, ellipses_us, rectangles_us, lines_us, tour_us "
    "FROM runs WHERE series_id = ?1 ORDER BY position";

}  // namespace

json TSqliteStore::Document(std::int64_t id) {
  return Guard([&] {
    Sql::TStatement& series = Prepared(kDocumentOf);
    // Resets on the throw for an unknown id as well; the text has been copied and parsed by the
    // time it runs.
    const Sql::TResetAfter done(series);
    series.Bind(1, id);
    if (!series.Step()) throw EStoreError("has no series " + std::to_string(id));
    return json::parse(series.Text(0));
  });
}

std::vector<TRunPhases> TSqliteStore::RunPhases(std::int64_t id) {
  return Guard([&] {
    Sql::TStatement& runs = Prepared(kPhasesOf);
    const Sql::TResetAfter done(runs);
    runs.Bind(1, id);
    std::vector<TRunPhases> phases;
    while (runs.Step()) {
      // Each run gets an entry, even with all its phases NULL, so index i stays the run at place
      // i. An unknown id gives an empty list, not an error.
      TRunPhases& run = phases.emplace_back();
      for (std::size_t p = 0; p < run.Us.size(); ++p) {
        const int column = static_cast<int>(p);
        if (!runs.IsNull(column)) run.Us[p] = runs.Int(column);
      }
    }
    return phases;
  });
}

// Hands over one row at a time without collecting them. The query stays open during each visit, so
// a slow visitor prolongs its read transaction. An unknown id visits nothing, where Result throws.
void TSqliteStore::ForEachRun(std::int64_t id, const std::function<void(const TRunRow&)>& visit) {
  Guard([&] {
    Sql::TStatement runs(*Db_, kRunsOfSeries);
    runs.Bind(1, id);
    while (runs.Step()) visit(RunRowAt(runs));
  });
}

json TSqliteStore::Result(std::int64_t id) {
  return Guard([&] {
    Sql::TStatement series(*Db_, "SELECT document FROM series WHERE id = ?1");
    series.Bind(1, id);
    if (!series.Step()) throw EStoreError("has no series " + std::to_string(id));
    json result = json::parse(series.Text(0));
    Sql::TStatement runs(*Db_, kRunsOfSeries);
    runs.Bind(1, id);
    json list = json::array();
    while (runs.Step()) list.push_back(JoinRun(RunRowAt(runs)));
    // Puts the runs back under their key in the stored document, in order of position.
    result[Key::kRuns] = std::move(list);
    return result;
  });
}

// Goes through the series by ascending id, summaries only, and like ForEachRun keeps its query
// open while visiting.
void TSqliteStore::ForEach(const std::function<void(const TStoredSeries&)>& visit) {
  Guard([&] {
    const std::string sql = std::string("SELECT ") + kSeriesColumns + " FROM series ORDER BY id";
    Sql::TStatement query(*Db_, sql.c_str());
    while (query.Step()) visit(ReadSeries(query));
  });
}

// The fleet's queries: a count per key, and the newest series of each key
// by a window over the key, so a store of many machines is read once.
std::vector<TMachineCount> TSqliteStore::Machines(const TFilter& filter) {
  return Guard([&] {
    const TSqliteFilter where = SqliteFilter(filter);
    // The fixed condition comes first, so the filter's can follow with their ANDs. The filter's
    // Limit plays no part here or in NewestScored.
    const std::string sql =
        "SELECT machine_key, count(*) FROM series WHERE machine_key IS NOT "
        "NULL" +
        where.Conditions + " GROUP BY machine_key ORDER BY machine_key";
    Sql::TStatement query(*Db_, sql.c_str());
    where.Bind(query);
    std::vector<TMachineCount> machines;
    while (query.Step()) machines.push_back({query.Text(0), query.Int(1)});
    return machines;
  });
}

std::vector<TStoredSeries> TSqliteStore::NewestScored(const TFilter& filter, std::int64_t perKey) {
  return Guard([&] {
    const TSqliteFilter where = SqliteFilter(filter);
    // The rows are numbered in an inner query because WHERE cannot refer to a window function of
    // its own SELECT. With perKey 2, a key's series from times 1, 2 and 3 are numbered 3, 2 and 1,
    // and those from 3 and 2 are kept. A series never judged counts along with the valid ones;
    // only those judged invalid are left out.
    const std::string sql =
        std::string("SELECT ") + kSeriesColumns + " FROM (SELECT " + kSeriesColumns +
        ", row_number() OVER (PARTITION BY machine_key ORDER BY time_utc DESC, id DESC) AS "
        "newer FROM series WHERE machine_key IS NOT NULL AND precise_score IS NOT NULL AND "
        "(valid IS NULL OR valid <> 0)" +
        where.Conditions + ") WHERE newer <= ?" + std::to_string(where.Next()) +
        " ORDER BY machine_key, time_utc DESC, id DESC";
    Sql::TStatement query(*Db_, sql.c_str());
    where.Bind(query);
    query.Bind(where.Next(), perKey);
    std::vector<TStoredSeries> newest;
    while (query.Step()) newest.push_back(ReadSeries(query));
    return newest;
  });
}

std::unique_ptr<TStore> TSqliteStore::OpenReader() const {
  // Opens a connection of its own, since connections are opened with NOMUTEX and one must not be
  // shared between threads. It goes through the same checks as any reader and can throw the same
  // errors.
  return std::make_unique<TSqliteStore>(Path_, TAccess::Read, BusyTimeoutMs_);
}

std::vector<std::string> TSqliteStore::HeldUuids(const std::vector<std::string>& uuids) {
  return Guard([&] {
    // One lookup in the UUID's unique index each.
    Sql::TStatement query(*Db_, "SELECT uuid FROM series WHERE uuid = ?1");
    // Follows the order of `uuids`, and one that is given twice and held appears twice.
    std::vector<std::string> held;
    for (const std::string& uuid : uuids) {
      query.Bind(1, uuid);
      if (query.Step()) held.push_back(query.Text(0));
      // SQLite refuses to bind a statement that stands on a row, so the next UUID needs this even
      // after a hit.
      query.Reset();
    }
    return held;
  });
}

std::string TSqliteStore::IntegrityCheck() {
  return Guard([&] {
    // A sound database answers with the single row "ok"; otherwise there is a row for each
    // problem, and they are joined with "; ".
    Sql::TStatement check(*Db_, "PRAGMA integrity_check");
    std::string verdict;
    while (check.Step()) verdict += (verdict.empty() ? "" : "; ") + check.Text(0);
    return verdict;
  });
}

}  // namespace History
