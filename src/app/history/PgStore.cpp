/*
 * Keeps series in a PostgreSQL database: one row of `series` holds a series' summary and its
 * document, and one row of `runs` each of its runs. The constructor connects and accepts only a
 * schema of exactly this program's version, so the other methods rely on the tables being there.
 * They share the one Connection_ and run their queries inside Guard, which turns database and JSON
 * errors into EStoreError. Append splits a result into columns with RecordOf and SplitRun; Result
 * and ResultText join the parts again.
 */
#include "app/history/PgStore.h"

#include "app/history/Credentials.h"
#include "app/history/RunRows.h"
#include "app/history/SeriesRecord.h"
#include "app/result/Keys.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

// ReadSeries reads these by place, 0 to 13, so a change of order here needs the same change there.
// The names stand without a table prefix because NewestScored uses them both inside and outside
// its subquery.
constexpr const char* kSeriesColumns =
    "id, uuid, stored_utc, time_utc, label, command_line, machine_key, runs, median_score, "
    "precise_score, interval_low, interval_high, valid, invalid_reasons";

// A series' runs in order, their columns as RunRowAt reads them.
constexpr const char* kRunsOfSeries =
    "SELECT run, score, precise_score, elapsed_ticks_ms, elapsed_us, "
    "preparation_us, ellipses_us, rectangles_us, lines_us, tour_us, valid, "
    "invalid_reasons, rest FROM runs WHERE series_id = $1::bigint ORDER BY position";

// The runs' columns as an INSERT names them, with each one's type for its
// parameter.
constexpr const char* kRunInsert =
    "INSERT INTO runs (series_id, position, run, score, precise_score, elapsed_ticks_ms, "
    "elapsed_us, preparation_us, ellipses_us, rectangles_us, lines_us, tour_us, valid, "
    "invalid_reasons, rest) VALUES ";
// One type for each column of kRunInsert, in its order. AddRunParams must push its values in this
// order too: two for the place, five figures, the phases, then three more.
constexpr std::array<const char*, 15> kRunTypes{
    "bigint", "bigint", "bigint", "bigint", "double precision", "bigint", "bigint", "bigint",
    "bigint", "bigint", "bigint", "bigint", "boolean",          "text",   "text"};
// Runs per INSERT: one round trip for a usual series, and far below the
// protocol's 65,535 parameters a statement.
constexpr std::size_t kRunsPerInsert = 1000;
// Series per FETCH when each is visited in turn.
constexpr int kSeriesPerFetch = 500;

TStoredSeries ReadSeries(const Pq::TResult& rows, int r) {
  TStoredSeries series;
  series.Id = rows.Int(r, 0);
  series.Uuid = rows.Text(r, 1);
  series.StoredUtc = rows.Text(r, 2);
  series.TimeUtc = rows.Text(r, 3);
  series.Label = rows.OptionalText(r, 4);
  // The command line is stored as the text of a JSON array of strings, or null when there is none.
  // Text that does not parse throws a JSON exception, which Guard reports as an unreadable record.
  if (const auto command = rows.OptionalText(r, 5)) {
    series.CommandLine = json::parse(*command).get<std::vector<std::string>>();
  }
  TSeriesSummary& summary = series.Summary;
  summary.MachineKey = rows.OptionalText(r, 6);
  summary.Runs = rows.Int(r, 7);
  summary.MedianScore = rows.OptionalInt(r, 8);
  summary.PreciseScore = rows.OptionalReal(r, 9);
  summary.IntervalLow = rows.OptionalReal(r, 10);
  summary.IntervalHigh = rows.OptionalReal(r, 11);
  summary.Valid = rows.OptionalBool(r, 12);
  summary.InvalidReasons = json::parse(rows.Text(r, 13));
  // The time is kept in both structures; filling both from one column keeps them the same.
  summary.TimeUtc = series.TimeUtc;
  return series;
}

TRunRow RunRowAt(const Pq::TResult& runs, int r) {
  TRunRow row;
  row.Run = runs.OptionalInt(r, 0);
  row.Score = runs.OptionalInt(r, 1);
  row.PreciseScore = runs.OptionalReal(r, 2);
  row.ElapsedTicksMs = runs.OptionalInt(r, 3);
  row.ElapsedUs = runs.OptionalInt(r, 4);
  // AddRunParams writes either every phase or none, so a null in the first phase column stands for
  // all of them.
  if (!runs.IsNull(r, 5)) {
    row.PhasesUs.emplace();
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
      (*row.PhasesUs)[p] = runs.Int(r, 5 + static_cast<int>(p));
    }
  }
  // The columns from here on have fixed places that follow five phase columns, 5 to 9. Another
  // number of phases would shift them.
  row.Valid = runs.OptionalBool(r, 10);
  row.InvalidReasons = runs.OptionalText(r, 11);
  row.Rest = runs.OptionalText(r, 12);
  return row;
}

void AddRunParams(std::vector<Pq::TParam>& params, std::int64_t seriesId, std::int64_t position,
                  const json& run) {
  // SplitRun takes the run apart into the values that have columns and the rest, which is stored
  // as text so that JoinRun can rebuild the run.
  const TRunRow row = SplitRun(run);
  params.push_back(Pq::Param(seriesId));
  params.push_back(Pq::Param(position));
  params.push_back(Pq::Param(row.Run));
  params.push_back(Pq::Param(row.Score));
  params.push_back(Pq::Param(row.PreciseScore));
  params.push_back(Pq::Param(row.ElapsedTicksMs));
  params.push_back(Pq::Param(row.ElapsedUs));
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
    // Without phases each phase column still gets its parameter, a null, since the placeholders
    // are numbered for a full row.
    params.push_back(row.PhasesUs ? Pq::Param((*row.PhasesUs)[p]) : std::nullopt);
  }
  params.push_back(Pq::Param(row.Valid));
  params.push_back(Pq::Param(row.InvalidReasons));
  params.push_back(Pq::Param(row.Rest));
}

// INSERT INTO runs ... VALUES ($1::bigint, ...), (...): `rows` rows of
// placeholders, made of our constants and counts alone.
std::string RunInsertSql(std::size_t rows) {
  std::string sql = kRunInsert;
  // The numbers run on from row to row: the first row takes $1 to $15, the second $16 to $30. The
  // parameters lie in one flat list in the same order.
  std::size_t number = 1;
  for (std::size_t r = 0; r < rows; ++r) {
    sql += r == 0 ? "(" : ", (";
    for (std::size_t c = 0; c < kRunTypes.size(); ++c) {
      sql += (c == 0 ? "$" : ", $") + std::to_string(number++) + "::" + kRunTypes[c];
    }
    sql += ")";
  }
  return sql;
}

void InsertRuns(Pq::TConnection& connection, std::int64_t seriesId, const json& runs) {
  std::vector<Pq::TParam> params;
  std::int64_t position = 0;
  std::size_t inBatch = 0;
  // Sends the rows gathered so far and empties the list together with its count, which must agree
  // because the count decides how many placeholders are made. With nothing gathered it does
  // nothing, as VALUES needs at least one row.
  const auto flush = [&] {
    if (inBatch == 0) return;
    connection.Exec(RunInsertSql(inBatch), params);
    params.clear();
    inBatch = 0;
  };
  // 2500 runs go out as 1000, 1000 and 500. The position counts on across the batches, and it is
  // what later reads sort by. The batches belong together only through the caller's transaction.
  for (const json& run : runs) {
    AddRunParams(params, seriesId, position++, run);
    if (++inBatch == kRunsPerInsert) flush();
  }
  flush();
}

std::optional<TAppended> Existing(Pq::TConnection& connection, const TSeriesRecord& record) {
  // Either match counts as stored already. Should the UUID and the digest match two different
  // rows, the lower id is returned, so the answer does not vary.
  const Pq::TResult found = connection.Exec(
      "SELECT id, uuid FROM series WHERE uuid = $1::text OR digest = $2::text ORDER BY id LIMIT 1",
      {Pq::Param(record.Uuid), Pq::Param(record.Digest)});
  if (found.Rows() == 0) return std::nullopt;
  // The last value says whether the series was newly stored; here it was not.
  return TAppended{found.Int(0, 0), std::string(found.Text(0, 1)), false};
}

}  // namespace

// Always throws, which is why its callers return nothing after it. Each message begins with a verb
// because the store's name is put in front of it.
void FailPg(const Pq::EPq& error) {
  const std::string reason = " (" + std::string(error.what()) + ")";
  // Asked first, so that a lost connection is reported as one whatever SQLSTATE came with it.
  if (error.ConnectionLost()) throw EStoreError("lost its connection to the server" + reason);
  const std::string& state = error.SqlState();
  if (state == "42501") throw EStoreError("refused this role a privilege it needs" + reason);
  if (state == "53100") throw EStoreError("cannot be written: the server's disk is full" + reason);
  if (state == "25006") throw EStoreError("cannot be written: it is read-only" + reason);
  // An undefined table or an undefined column: the database answers, but its tables are not the
  // ones these queries name.
  if (state == "42P01" || state == "42703") {
    throw EStoreError("does not hold the tables this kolmira-bench expects" + reason);
  }
  throw EStoreError("failed" + reason);
}

// Runs the body and returns its result. An EStoreError thrown inside passes through with its own
// words. Visitors called from ForEach and ForEachRun run in here as well, so a JSON or database
// exception of theirs is converted too.
template <typename F>
auto TPgStore::Guard(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const Pq::EPq& error) {
    FailPg(error);
  } catch (const json::exception& error) {
    throw EStoreError(std::string("holds a record that cannot be read (") + error.what() + ")");
  }
}

namespace {

std::unique_ptr<Pq::TConnection> Connect(const std::string& target) {
  // The target is checked before any connection is tried, so a malformed one gets a message of its
  // own rather than a connection failure.
  if (const std::string error = TargetError(target); !error.empty()) {
    throw EStoreError("is not a connection URI or conninfo string that libpq reads (" + error +
                      ")");
  }
  std::unique_ptr<Pq::TConnection> connection;
  try {
    connection = std::make_unique<Pq::TConnection>(ConnectionString(target));
  } catch (const Pq::EPq& error) {
    throw EStoreError(std::string("cannot be connected to (") + error.what() + ")");
  }
  // From here on the server has been reached, so errors go through FailPg instead of being
  // reported as a failed connection. The setting lasts for the session only, so each new
  // connection has to make it.
  try {
    // Every double in its shortest text that reads back exactly, whatever
    // the server's setting, so a stored figure comes back unchanged.
    connection->Exec("SET extra_float_digits = 3");
    return connection;
  } catch (const Pq::EPq& error) {
    FailPg(error);
  }
}

}  // namespace

// Target_ keeps the target as given, since OpenReader connects with it again; Name_ is the form
// for showing.
TPgStore::TPgStore(const std::string& target, TAccess /*access*/)
    : Target_(target), Name_(ShownTarget(target)) {
  Connection_ = Connect(target);
  const std::optional<int> version = Guard([&] { return ReadPgSchemaVersion(*Connection_); });
  // Opening never makes tables, unlike appending to an SQLite file: a missing schema is an error
  // here.
  if (!version) {
    throw EStoreError("holds no history tables (kolmira-bench history migrate makes them)");
  }
  if (*version > kPgSchemaVersion) {
    throw EStoreError("was made by a newer kolmira-bench (schema version " +
                      std::to_string(*version) + "; this one reads up to " +
                      std::to_string(kPgSchemaVersion) + ")");
  }
  // An older schema is refused as well, not upgraded on the way, since the role that opens the
  // store may have no right to change it.
  if (*version < kPgSchemaVersion) {
    throw EStoreError("is of schema version " + std::to_string(*version) +
                      " (kolmira-bench history migrate brings it to " +
                      std::to_string(kPgSchemaVersion) + ")");
  }
}

TMigration TPgStore::Migrate(const std::string& target) {
  // Connects by itself instead of through the constructor, which would refuse the very stores that
  // need migrating: those without tables or with an older version.
  const std::unique_ptr<Pq::TConnection> connection = Connect(target);
  try {
    return MigratePg(*connection);
  } catch (const Pq::EPq& error) {
    // A missing privilege gets its own words here, before FailPg's general ones, as the remedy is
    // another role.
    if (error.SqlState() == "42501") {
      throw EStoreError(std::string("cannot be migrated by this role (") + error.what() +
                        "): history migrate needs a role that may create and change the "
                        "store's tables");
    }
    FailPg(error);
  }
}

TAppended TPgStore::Append(const TNewSeries& series) {
  return Guard([&] {
    // Made before the transaction begins, so a result that cannot be turned into a record never
    // touches the database.
    const TSeriesRecord record = RecordOf(series);
    Pq::TTransaction transaction(*Connection_);
    // Found first so that a series stored already takes no id; the unique
    // constraints below are what keeps a series once when two processes
    // append it at the same moment.
    if (auto existing = Existing(*Connection_, record)) return *existing;
    // The row of the series, all its runs and the commit form one transaction: an exception on the
    // way leaves neither the series nor part of its runs stored. The early returns come before
    // anything is written.
    const TSeriesSummary& summary = record.Summary;
    // The values follow the order of the named columns. ON CONFLICT names no constraint and so
    // covers every unique one; on a conflict RETURNING gives no row, which is how the code below
    // notices it.
    const Pq::TResult inserted = Connection_->Exec(
        "INSERT INTO series (uuid, digest, stored_utc, time_utc, label, command_line, "
        "machine_key, runs, median_score, precise_score, interval_low, interval_high, valid, "
        "invalid_reasons, document) VALUES ($1::text, $2::text, $3::text, $4::text, $5::text, "
        "$6::text, $7::text, $8::bigint, $9::bigint, $10::double precision, "
        "$11::double precision, $12::double precision, $13::boolean, $14::text, $15::text) "
        "ON CONFLICT DO NOTHING RETURNING id",
        {Pq::Param(record.Uuid), Pq::Param(record.Digest), Pq::Param(record.StoredUtc),
         Pq::Param(record.TimeUtc), Pq::Param(record.Label), Pq::Param(record.CommandLine),
         Pq::Param(summary.MachineKey), Pq::Param(summary.Runs), Pq::Param(summary.MedianScore),
         Pq::Param(summary.PreciseScore), Pq::Param(summary.IntervalLow),
         Pq::Param(summary.IntervalHigh), Pq::Param(summary.Valid),
         Pq::Param(record.InvalidReasons), Pq::Param(record.Document)});
    if (inserted.Rows() == 0) {
      // Another process stored it since the look above, and has committed.
      if (auto existing = Existing(*Connection_, record)) return *existing;
      // The insert met a conflict, but no row has this UUID or digest now, so there is no id to
      // return.
      throw EStoreError("refused the series as stored already, yet does not hold it");
    }
    const std::int64_t id = inserted.Int(0, 0);
    // The runs come from the result itself. A result without them throws here, before the commit,
    // so its series row is not kept.
    InsertRuns(*Connection_, id, series.Result.at(Key::kRuns));
    transaction.Commit();
    return TAppended{id, record.Uuid, true};
  });
}

std::vector<TStoredSeries> TPgStore::List(const TFilter& filter) {
  return Guard([&] {
    // A null parameter switches its condition off, so one statement serves every combination of
    // filters. The times are compared as text, both ends included, so the bounds must be written
    // in the form of the stored times. The id settles the order of series with equal times.
    const std::string sql = std::string("SELECT ") + kSeriesColumns +
                            " FROM series WHERE ($1::text IS NULL OR machine_key = $1) AND "
                            "($2::text IS NULL OR label = $2) AND ($3::text IS NULL OR "
                            "time_utc >= $3) AND ($4::text IS NULL OR time_utc <= $4) "
                            "ORDER BY time_utc DESC, id DESC LIMIT $5::bigint";
    const Pq::TResult rows = Connection_->Exec(
        sql, {Pq::Param(filter.MachineKey), Pq::Param(filter.Label), Pq::Param(filter.Since),
              Pq::Param(filter.Until), Pq::Param(filter.Limit)});
    std::vector<TStoredSeries> list;
    list.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int r = 0; r < rows.Rows(); ++r) list.push_back(ReadSeries(rows, r));
    return list;
  });
}

// The fleet's queries, as the SQLite store's: a count per key, and the
// newest series of each key by a window over the key, one query each.
std::vector<TMachineCount> TPgStore::Machines(const TFilter& filter) {
  return Guard([&] {
    // Takes the same four conditions as List but not the filter's limit. Series without a machine
    // key belong to no machine and are not counted.
    const Pq::TResult rows = Connection_->Exec(
        "SELECT machine_key, count(*) FROM series WHERE machine_key IS NOT NULL AND ($1::text IS "
        "NULL OR machine_key = $1) AND ($2::text IS NULL OR label = $2) AND ($3::text IS NULL "
        "OR time_utc >= $3) AND ($4::text IS NULL OR time_utc <= $4) GROUP BY machine_key "
        "ORDER BY machine_key",
        {Pq::Param(filter.MachineKey), Pq::Param(filter.Label), Pq::Param(filter.Since),
         Pq::Param(filter.Until)});
    std::vector<TMachineCount> machines;
    machines.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int r = 0; r < rows.Rows(); ++r)
      machines.push_back({std::string(rows.Text(r, 0)), rows.Int(r, 1)});
    return machines;
  });
}

std::vector<TStoredSeries> TPgStore::NewestScored(const TFilter& filter, std::int64_t perKey) {
  return Guard([&] {
    // The inner query filters first and then numbers each machine's series from the newest, 1, 2,
    // 3 and so on. The outer one keeps the numbers up to perKey: with 2, a machine with five such
    // series gives its two newest. It takes two levels because a WHERE cannot use a window
    // function of its own query. A null `valid` counts as valid; only false is left out.
    const std::string sql =
        std::string("SELECT ") + kSeriesColumns + " FROM (SELECT " + kSeriesColumns +
        ", row_number() OVER (PARTITION BY machine_key ORDER BY time_utc DESC, id DESC) AS "
        "newer FROM series WHERE machine_key IS NOT NULL AND precise_score IS NOT NULL AND "
        "(valid IS NULL OR valid) AND ($1::text IS NULL OR machine_key = $1) AND ($2::text IS "
        "NULL OR label = $2) AND ($3::text IS NULL OR time_utc >= $3) AND ($4::text IS NULL OR "
        "time_utc <= $4)) AS numbered WHERE newer <= $5::bigint ORDER BY machine_key, time_utc "
        "DESC, id DESC";
    const Pq::TResult rows = Connection_->Exec(
        sql, {Pq::Param(filter.MachineKey), Pq::Param(filter.Label), Pq::Param(filter.Since),
              Pq::Param(filter.Until), Pq::Param(perKey)});
    std::vector<TStoredSeries> newest;
    newest.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int r = 0; r < rows.Rows(); ++r) newest.push_back(ReadSeries(rows, r));
    return newest;
  });
}

TStoredSeries TPgStore::Find(const std::string& selector) {
  return Guard([&] {
    // FindSeries parses the selector and calls back with the result. The callback runs inside this
    // Guard, so FindOne needs none of its own.
    return FindSeries(selector, [&](const TSelector& parsed) { return FindOne(parsed, selector); });
  });
}

std::optional<TStoredSeries> TPgStore::FindOne(const TSelector& parsed,
                                               const std::string& selector) {
  std::string sql = std::string("SELECT ") + kSeriesColumns + " FROM series ";
  // The number serves as the id or as the offset; a UUID's start replaces it below. Each form of
  // the query has exactly one parameter.
  Pq::TParam param = Pq::Param(parsed.Number);
  switch (parsed.Kind) {
    case TSelector::TKind::Id:
      sql += "WHERE id = $1::bigint";
      break;
    case TSelector::TKind::Latest:
      // Offset 0 is the newest series, 1 the one before it, in the same order as List. An offset
      // past the oldest finds nothing.
      sql += "ORDER BY time_utc DESC, id DESC LIMIT 1 OFFSET $1::bigint";
      break;
    case TSelector::TKind::UuidStart:
      // Every character of a UUID sorts before 'g': the range is the
      // UUIDs that start so, read from the unique index.
      sql += "WHERE uuid >= $1::text AND uuid < $1::text || 'g' ORDER BY uuid LIMIT 2";
      param = Pq::Param(parsed.UuidStart);
      break;
  }
  const Pq::TResult rows = Connection_->Exec(sql, {param});
  if (rows.Rows() == 0) return std::nullopt;
  // Only the search by a UUID's start can get here. Its LIMIT of 2 is enough to show that the
  // start is ambiguous without reading every match.
  if (rows.Rows() > 1) {
    throw EStoreError("has more than one series whose UUID starts \"" + selector +
                      "\" (give more of it)");
  }
  return ReadSeries(rows, 0);
}

std::string TPgStore::DocumentText(std::int64_t id) {
  // Has no Guard of its own, so a database error leaves it as Pq::EPq: call it from inside one, as
  // ResultText, Document and Result do.
  const Pq::TResult row =
      Connection_->Exec("SELECT document FROM series WHERE id = $1::bigint", {Pq::Param(id)});
  if (row.Rows() == 0) throw EStoreError("has no series " + std::to_string(id));
  return std::string(row.Text(0, 0));
}

std::string TPgStore::ResultText(std::int64_t id) {
  return Guard([&] {
    // Builds the text directly instead of a JSON tree of all runs. The start ends inside the open
    // array of runs, so the runs follow separated by commas, and "]}" closes the array and the
    // object. A series without runs gets an empty array.
    std::string text = ResultTextStart(json::parse(DocumentText(id)));
    const Pq::TResult runs = Connection_->Exec(kRunsOfSeries, {Pq::Param(id)});
    for (int r = 0; r < runs.Rows(); ++r) {
      if (r > 0) text += ',';
      text += JoinRunText(RunRowAt(runs, r));
    }
    return text + "]}";
  });
}

json TPgStore::Document(std::int64_t id) {
  return Guard([&] { return json::parse(DocumentText(id)); });
}

std::vector<TRunPhases> TPgStore::RunPhases(std::int64_t id) {
  return Guard([&] {
    const Pq::TResult runs = Connection_->Exec(
        "SELECT preparation_us, ellipses_us, rectangles_us, lines_us, tour_us "
        "FROM runs WHERE series_id = $1::bigint ORDER BY position",
        {Pq::Param(id)});
    std::vector<TRunPhases> phases(static_cast<std::size_t>(runs.Rows()));
    for (int r = 0; r < runs.Rows(); ++r) {
      TRunPhases& run = phases[static_cast<std::size_t>(r)];
      // The phases are read by place, so Us must have as many entries as the query has columns, in
      // the same order. A null stays an empty entry. An id without runs gives an empty list, not
      // an error.
      for (std::size_t p = 0; p < run.Us.size(); ++p) {
        run.Us[p] = runs.OptionalInt(r, static_cast<int>(p));
      }
    }
    return phases;
  });
}

void TPgStore::ForEachRun(std::int64_t id, const std::function<void(const TRunRow&)>& visit) {
  Guard([&] {
    // Runs are visited in their stored order. An unknown id visits nothing, whereas Result throws
    // for it.
    const Pq::TResult runs = Connection_->Exec(kRunsOfSeries, {Pq::Param(id)});
    for (int r = 0; r < runs.Rows(); ++r) visit(RunRowAt(runs, r));
  });
}

json TPgStore::Result(std::int64_t id) {
  return Guard([&] {
    json result = json::parse(DocumentText(id));
    const Pq::TResult runs = Connection_->Exec(kRunsOfSeries, {Pq::Param(id)});
    json list = json::array();
    for (int r = 0; r < runs.Rows(); ++r) list.push_back(JoinRun(RunRowAt(runs, r)));
    // Puts the joined runs under their key in the document, replacing whatever stood there.
    result[Key::kRuns] = std::move(list);
    return result;
  });
}

void TPgStore::ForEach(const std::function<void(const TStoredSeries&)>& visit) {
  Guard([&] {
    // A cursor, so the series come a batch at a time and the visitor may
    // read each one's runs on the same connection meanwhile.
    Pq::TTransaction transaction(*Connection_);
    // The cursor lives only as long as the transaction, so the commit has to wait until the last
    // batch is visited. A visitor must not call ForEach on the same store, as the cursor's name is
    // taken meanwhile.
    Connection_->Exec(std::string("DECLARE kolmira_each NO SCROLL CURSOR FOR SELECT ") +
                      kSeriesColumns + " FROM series ORDER BY id");
    const std::string fetch = "FETCH " + std::to_string(kSeriesPerFetch) + " FROM kolmira_each";
    for (;;) {
      const Pq::TResult rows = Connection_->Exec(fetch);
      for (int r = 0; r < rows.Rows(); ++r) visit(ReadSeries(rows, r));
      // A batch that is not full is the last: 1200 series come as 500, 500 and 200. With exactly
      // 1000, a third, empty batch ends the loop.
      if (rows.Rows() < kSeriesPerFetch) break;
    }
    transaction.Commit();
  });
}

std::unique_ptr<TStore> TPgStore::OpenReader() const {
  // The reader has a connection of its own, and its constructor checks the schema again.
  return std::make_unique<TPgStore>(Target_, TAccess::Read);
}

std::vector<std::string> TPgStore::HeldUuids(const std::vector<std::string>& uuids) {
  return Guard([&] {
    // One parameter, a text array in PostgreSQL's literal form, each
    // element quoted: one query and one round trip for the whole list.
    std::string array = "{";
    for (const std::string& uuid : uuids) {
      // A size above 1 means that an element already follows the opening brace, so a comma is due.
      array += array.size() > 1 ? ",\"" : "\"";
      for (const char c : uuid) {
        // Quotes and backslashes would end or alter a quoted element, so each gets a backslash: ab
        // and c"d become {"ab","c\"d"}.
        if (c == '"' || c == '\\') array += '\\';
        array += c;
      }
      array += '"';
    }
    array += '}';
    // An empty list makes "{}", which matches no row. The result holds each stored UUID once, in
    // no set order, even when the list repeats it.
    const Pq::TResult rows =
        Connection_->Exec("SELECT uuid FROM series WHERE uuid = ANY($1::text[])", {array});
    std::vector<std::string> held;
    held.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int r = 0; r < rows.Rows(); ++r) held.emplace_back(rows.Text(r, 0));
    return held;
  });
}

}  // namespace History
