/*
 * Keeps series, runs and decisions in a PostgreSQL database, over one connection that the store
 * object opens and holds. The constructor admits a database only at exactly this program's schema
 * version; Migrate uses a connection of its own, because it must reach the databases the
 * constructor turns away. Reads turn an answer's rows into the store's types through the readers
 * of StoreRows.h. Append and Decide size a parameter list, let the writers fill it, insert inside
 * a transaction and commit last. The methods pass their work to Guard, which names PgStoreError as
 * the way a Pq::EPq becomes an EStoreError.
 */
#include "app/history/store/pg/PgStore.h"

#include "app/history/store/Credentials.h"
#include "app/history/store/RunRows.h"
#include "app/history/store/SeriesRecord.h"
#include "app/history/store/StoreGuard.h"
#include "app/history/store/StoreRows.h"
#include "app/history/store/StoreSql.h"
#include "app/result/Keys.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

// Runs per INSERT: one round trip for a usual series, and far below the
// protocol's 65,535 parameters a statement.
constexpr std::size_t kRunsPerInsert = 1000;
// Series per FETCH when each is visited in turn.
constexpr int kSeriesPerFetch = 500;

// An append's values as parameters (WriteAt's places, from 0, after
// `first`), in libpq's text form.
struct TParamValues {
  std::vector<Pq::TParam>& Params;
  std::size_t First = 0;
  void Put(int place, const auto& value) {
    // Put assigns and does not grow the list, so the caller sizes it first. With 5 columns a row,
    // the third row has First 10 and its place 2 is element 12, sent as $13.
    Params[First + static_cast<std::size_t>(place)] = Pq::Param(value);
  }
};

// Keeps the order of the values, since the first one is $1.
std::vector<Pq::TParam> Params(const TQuery& query) {
  std::vector<Pq::TParam> params;
  params.reserve(query.Values.size());
  for (const TSqlValue& value : query.Values) {
    params.push_back(std::visit([](const auto& each) { return Pq::Param(each); }, value));
  }
  return params;
}

// Each row of the query's answer, as `read` reads it.
template <typename T, typename TRead>
std::vector<T> Rows(Pq::TConnection& connection, const TQuery& query, const TRead& read) {
  // The answer is released when this function returns, so what `read` makes must own its text and
  // not point into the row.
  const Pq::TResult result = connection.Exec(query.Sql, Params(query));
  std::vector<T> rows;
  rows.reserve(static_cast<std::size_t>(result.Rows()));
  for (int r = 0; r < result.Rows(); ++r) rows.push_back(read(result.Row(r)));
  return rows;
}

// Sends the runs in batches: 2,500 runs take INSERTs of 1000, 1000 and 500. The position counts on
// across batches, while the place in the parameter list starts again with each. It opens no
// transaction, so the caller's must cover the series and its runs together.
void InsertRuns(Pq::TConnection& connection, std::int64_t seriesId, const json& runs) {
  constexpr std::size_t kColumns = WrittenCount(kRunColumns);
  std::vector<Pq::TParam> params;
  std::int64_t position = 0;
  std::size_t inBatch = 0;
  const auto flush = [&] {
    // A series without runs, or one whose last batch was exactly full, reaches the final flush
    // with nothing to send, and an INSERT of no rows is not valid SQL.
    if (inBatch == 0) return;
    connection.Exec(RunInsertSql(TDialect::Postgres, inBatch), params);
    params.clear();
    inBatch = 0;
  };
  for (const json& run : runs) {
    params.resize(params.size() + kColumns);
    TParamValues values{params, inBatch * kColumns};
    WriteRun(values, seriesId, position++, SplitRun(run));
    if (++inBatch == kRunsPerInsert) flush();
  }
  // Sends the last batch, which is usually not full.
  flush();
}

std::optional<TAppended> Existing(Pq::TConnection& connection, const TSeriesRecord& record) {
  const auto found = Rows<TAppended>(
      connection, ExistingQuery(TDialect::Postgres, record), [](const Pq::TRow& row) {
        // The false says that the series was there already; Append returns true for one it has
        // inserted.
        return TAppended{row.Int(0), std::string(row.Text(1)), false};
      });
  if (found.empty()) return std::nullopt;
  return found.front();
}

}  // namespace

// Sorts a failure by PostgreSQL's SQLSTATE, since the message text can be in the server's
// language. A lost connection is tested first, as it need not carry a state from the server. The
// texts are predicates without a subject, and libpq's own message follows in brackets.
EStoreError PgStoreError(const Pq::EPq& error) {
  const std::string reason = " (" + std::string(error.what()) + ")";
  if (error.ConnectionLost()) return EStoreError("lost its connection to the server" + reason);
  const std::string& state = error.SqlState();
  if (state == "42501") return EStoreError("refused this role a privilege it needs" + reason);
  if (state == "53100") return EStoreError("cannot be written: the server's disk is full" + reason);
  if (state == "25006") return EStoreError("cannot be written: it is read-only" + reason);
  // A missing table or a missing column: the database answers, but its tables are not of the
  // expected shape.
  if (state == "42P01" || state == "42703") {
    return EStoreError("does not hold the tables this kolmira-bench expects" + reason);
  }
  return EStoreError("failed" + reason);
}

template <typename F>
auto TPgStore::Guard(F&& body) -> decltype(body()) {
  // The body's result is passed through, so a method can return straight from its lambda.
  return GuardStore<Pq::EPq>(std::forward<F>(body), PgStoreError);
}

namespace {

// The target is checked before any connection is tried, so a malformed one is told apart from a
// server that cannot be reached. A failure after connecting goes through PgStoreError instead,
// which looks at its state.
std::unique_ptr<Pq::TConnection> Connect(const std::string& target) {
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
  try {
    // Every double in its shortest text that reads back exactly, whatever
    // the server's setting, so a stored figure comes back unchanged.
    connection->Exec("SET extra_float_digits = 3");
    return connection;
  } catch (const Pq::EPq& error) {
    throw PgStoreError(error);
  }
}

}  // namespace

TPgStore::TPgStore(const std::string& target, TAccess /*access*/)
    : TSqlStore(TDialect::Postgres), Target_(target), Name_(ShownTarget(target)) {
  // The connection must exist before the version can be read. Target_ keeps the target as given,
  // because OpenReader connects with it again.
  Connection_ = Connect(target);
  const std::optional<int> version = Guard([&] { return ReadPgSchemaVersion(*Connection_); });
  if (!version) {
    throw EStoreError("holds no history tables (kolmira-bench history migrate makes them)");
  }
  // Only an equal version gets past this test and the next. An older one is refused and not
  // upgraded here, since that takes a role that may change the tables.
  if (*version > kPgSchemaVersion) {
    throw EStoreError("was made by a newer kolmira-bench (schema version " +
                      std::to_string(*version) + "; this one reads up to " +
                      std::to_string(kPgSchemaVersion) + ")");
  }
  if (*version < kPgSchemaVersion) {
    throw EStoreError("is of schema version " + std::to_string(*version) +
                      " (kolmira-bench history migrate brings it to " +
                      std::to_string(kPgSchemaVersion) + ")");
  }
}

const std::string& TPgStore::Name() const { return Name_; }

TMigration TPgStore::Migrate(const std::string& target) {
  const std::unique_ptr<Pq::TConnection> connection = Connect(target);
  try {
    return MigratePg(*connection);
  } catch (const Pq::EPq& error) {
    // The same state is caught here before PgStoreError would word it, so that the message can say
    // which kind of role a migration needs.
    if (error.SqlState() == "42501") {
      throw EStoreError(std::string("cannot be migrated by this role (") + error.what() +
                        "): history migrate needs a role that may create and change the "
                        "store's tables");
    }
    throw PgStoreError(error);
  }
}

// Stores a series and its runs in one transaction, or returns the one already stored. The early
// returns skip Commit, having written nothing.
TAppended TPgStore::Append(const TNewSeries& series) {
  return Guard([&] {
    const TSeriesRecord record = RecordOf(series);
    Pq::TTransaction transaction(*Connection_);
    // Found first so that a series stored already takes no id; the unique
    // constraints below are what keeps a series once when two processes
    // append it at the same moment.
    if (auto existing = Existing(*Connection_, record)) return *existing;
    std::vector<Pq::TParam> params(WrittenCount(kSeriesColumns));
    TParamValues values{params};
    WriteSeries(values, record);
    // With no conflict target, a clash on any unique constraint makes the INSERT do nothing, and
    // RETURNING then gives no row. That is how a clash is told from a success without an error,
    // which would abort the transaction and make the second look impossible.
    const Pq::TResult inserted = Connection_->Exec(
        SeriesInsertSql(TDialect::Postgres) + " ON CONFLICT DO NOTHING RETURNING id", params);
    if (inserted.Rows() == 0) {
      // Another process stored it since the look above, and has committed.
      if (auto existing = Existing(*Connection_, record)) return *existing;
      throw EStoreError("refused the series as stored already, yet does not hold it");
    }
    const std::int64_t id = inserted.Int(0, 0);
    // The runs need the id the database has just given, so they follow the series' row.
    InsertRuns(*Connection_, id, series.Result.at(Key::kRuns));
    transaction.Commit();
    return TAppended{id, record.Uuid, true};
  });
}

std::vector<TStoredSeries> TPgStore::SeriesOf(const TQuery& query) {
  return Guard([&] { return Rows<TStoredSeries>(*Connection_, query, ReadSeries<Pq::TRow>); });
}

std::vector<TMachineCount> TPgStore::MachinesOf(const TQuery& query) {
  return Guard(
      [&] { return Rows<TMachineCount>(*Connection_, query, ReadMachineCount<Pq::TRow>); });
}

json TPgStore::Document(std::int64_t id) {
  return Guard([&] {
    const Pq::TResult row = Connection_->Exec(DocumentSql(TDialect::Postgres), {Pq::Param(id)});
    if (row.Rows() == 0) throw EStoreError("has no series " + std::to_string(id));
    return json::parse(row.Text(0, 0));
  });
}

// An unknown id gives an empty list here, while Document throws for it.
std::vector<TRunPhases> TPgStore::RunPhases(std::int64_t id) {
  return Guard([&] {
    return Rows<TRunPhases>(*Connection_,
                            TQuery{PhasesOfSeriesSql(TDialect::Postgres), {TSqlValue(id)}},
                            ReadRunPhases<Pq::TRow>);
  });
}

// The visitor runs inside Guard, so a Pq::EPq it lets out is handled like one of the store's own.
// An id without runs makes no visit.
void TPgStore::ForEachRun(std::int64_t id, const std::function<void(const TRunRow&)>& visit) {
  Guard([&] {
    const Pq::TResult runs =
        Connection_->Exec(RunsOfSeriesSql(TDialect::Postgres), {Pq::Param(id)});
    for (int r = 0; r < runs.Rows(); ++r) visit(ReadRunRow(runs.Row(r)));
  });
}

// Visits the series by ascending id. The cursor's name is fixed, so a visitor must not start
// another ForEach on this same store; OpenReader gives a store with its own connection.
void TPgStore::ForEach(const std::function<void(const TStoredSeries&)>& visit) {
  Guard([&] {
    // A cursor, so the series come a batch at a time and the visitor may
    // read each one's runs on the same connection meanwhile.
    Pq::TTransaction transaction(*Connection_);
    Connection_->Exec("DECLARE kolmira_each NO SCROLL CURSOR FOR " + AllSeriesSql());
    const std::string fetch = "FETCH " + std::to_string(kSeriesPerFetch) + " FROM kolmira_each";
    for (;;) {
      const Pq::TResult rows = Connection_->Exec(fetch);
      for (int r = 0; r < rows.Rows(); ++r) visit(ReadSeries(rows.Row(r)));
      // A short batch is the last. With exactly 1000 series, two full batches are followed by an
      // empty third, which ends the loop.
      if (rows.Rows() < kSeriesPerFetch) break;
    }
    transaction.Commit();
  });
}

std::unique_ptr<TStore> TPgStore::OpenReader() const {
  return std::make_unique<TPgStore>(Target_, TAccess::Read);
}

// Returns those of the UUIDs that are stored, in no set order, and a UUID given twice comes back
// once for its row. An empty list becomes "{}", which matches nothing.
std::vector<std::string> TPgStore::HeldUuids(const std::vector<std::string>& uuids) {
  return Guard([&] {
    // One parameter, a text array in PostgreSQL's literal form, each
    // element quoted: one query and one round trip for the whole list.
    std::string array = "{";
    for (const std::string& uuid : uuids) {
      // The opening brace is already there, so a size above 1 means an element came before and a
      // comma is due: "{", then "{"a"", then "{"a","b"".
      array += array.size() > 1 ? ",\"" : "\"";
      for (const char c : uuid) {
        if (c == '"' || c == '\\') array += '\\';
        array += c;
      }
      array += '"';
    }
    array += '}';
    const Pq::TResult rows =
        Connection_->Exec("SELECT uuid FROM series WHERE uuid = ANY($1::text[])", {array});
    std::vector<std::string> held;
    held.reserve(static_cast<std::size_t>(rows.Rows()));
    for (int r = 0; r < rows.Rows(); ++r) held.emplace_back(rows.Text(r, 0));
    return held;
  });
}

namespace {

// Runs `sql` of the series' id, or says what the role may not do: a
// fleet's role may insert and select, and so record a decision, while a
// delete needs a role given more.
Pq::TResult Allowed(Pq::TConnection& connection, const char* what, const std::string& sql,
                    const std::vector<Pq::TParam>& params) {
  try {
    return connection.Exec(sql, params);
  } catch (const Pq::EPq& error) {
    // Other failures go on unchanged, to be sorted by the Guard around the caller.
    if (error.SqlState() != "42501") throw;
    throw EStoreError(std::string("does not let this role ") + what + " (" + error.what() + ")");
  }
}

}  // namespace

// Records a decision and, for a delete, removes the series and its runs in the same transaction,
// so neither holds without the other.
TDecision TPgStore::Decide(TDecisionKind kind, std::int64_t seriesId, const std::string& reason) {
  return Guard([&] {
    Pq::TTransaction transaction(*Connection_);
    TDecision decision = DecisionOf(kind, seriesId, reason);
    const Pq::TResult uuid =
        Connection_->Exec(UuidOfSeriesSql(TDialect::Postgres), {Pq::Param(seriesId)});
    if (uuid.Rows() == 0) throw EStoreError("has no series " + std::to_string(seriesId));
    // Read before the delete, after which the row would be gone. The decision keeps the UUID, so
    // it still names the series then.
    decision.SeriesUuid = std::string(uuid.Text(0, 0));
    if (kind == TDecisionKind::Delete) {
      Allowed(*Connection_, "delete series", DeleteSeriesSql(TDialect::Postgres),
              {Pq::Param(seriesId)});
      Allowed(*Connection_, "delete runs", DeleteRunsSql(TDialect::Postgres),
              {Pq::Param(seriesId)});
    }
    std::vector<Pq::TParam> params(WrittenCount(kDecisionColumns));
    TParamValues values{params};
    WriteDecision(values, decision);
    const Pq::TResult inserted =
        Allowed(*Connection_, "record decisions",
                DecisionInsertSql(TDialect::Postgres) + " RETURNING id", params);
    // The database gives the id, so it is filled in from RETURNING and the caller gets the
    // decision as stored.
    decision.Id = inserted.Int(0, 0);
    transaction.Commit();
    return decision;
  });
}

std::vector<TDecision> TPgStore::Decisions() {
  return Guard([&] {
    return Rows<TDecision>(*Connection_, TQuery{DecisionsSql(), {}}, ReadDecision<Pq::TRow>);
  });
}

}  // namespace History
