#include "app/history/store/sqlite/Schema.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app/history/store/Rekey.h"
#include "app/history/store/StoreSql.h"

namespace History {

namespace {

// Version 1. A series is one row: what the store adds (its UUID, the
// digest that finds it again on a second import, when it was stored, the
// label and command line), its summary for fast listing, and the result
// as JSON without its runs. Each run is one row of `runs`, its figures in
// columns; `rest` keeps any other field of the run as JSON.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE series (
  id INTEGER PRIMARY KEY,
  uuid TEXT NOT NULL UNIQUE,
  digest TEXT NOT NULL UNIQUE,
  stored_utc TEXT NOT NULL,
  time_utc TEXT NOT NULL,
  label TEXT,
  command_line TEXT,
  machine_key TEXT,
  runs INTEGER NOT NULL,
  median_score INTEGER,
  precise_score REAL,
  interval_low REAL,
  interval_high REAL,
  valid INTEGER,
  invalid_reasons TEXT NOT NULL,
  document TEXT NOT NULL
);
CREATE INDEX series_by_time ON series (time_utc, id);
CREATE INDEX series_by_machine ON series (machine_key, time_utc, id);
CREATE INDEX series_by_label ON series (label, time_utc, id);
CREATE TABLE runs (
  series_id INTEGER NOT NULL REFERENCES series (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  run INTEGER,
  score INTEGER,
  precise_score REAL,
  elapsed_ticks_ms INTEGER,
  elapsed_us INTEGER,
  preparation_us INTEGER,
  ellipses_us INTEGER,
  rectangles_us INTEGER,
  lines_us INTEGER,
  tour_us INTEGER,
  valid INTEGER,
  invalid_reasons TEXT,
  rest TEXT,
  PRIMARY KEY (series_id, position)
) WITHOUT ROWID;
)sql";

// Version 2: the setup key beside the machine key (MachineKey.h), and the
// decisions people made about series. A decision keeps the series' id and
// UUID without a foreign key: a delete's record outlives its series.
constexpr const char* kVersion2 = R"sql(
ALTER TABLE series ADD COLUMN setup_key TEXT;
CREATE INDEX series_by_setup ON series (machine_key, setup_key, time_utc, id);
CREATE TABLE decisions (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  series_id INTEGER NOT NULL,
  series_uuid TEXT NOT NULL,
  reason TEXT NOT NULL,
  decided_utc TEXT NOT NULL
);
CREATE INDEX decisions_by_series ON decisions (series_id, id);
)sql";

void ApplyVersion1(Sql::TDatabase& db) { db.Execute(kVersion1); }

void ApplyVersion2(Sql::TDatabase& db) {
  db.Execute(kVersion2);
  const std::string batchSql = DocumentsAfterSql(TDialect::Sqlite);
  const std::string rekeySql = RekeySql(TDialect::Sqlite);
  Sql::TStatement batch(db, batchSql.c_str());
  Sql::TStatement rekey(db, rekeySql.c_str());
  RekeyAll(
      [&](std::int64_t after, std::int64_t count) {
        batch.Bind(1, after);
        batch.Bind(2, count);
        TDocumentBatch documents;
        while (batch.Step()) documents.emplace_back(batch.Int(0), batch.Text(1));
        batch.Reset();
        return documents;
      },
      [&](std::int64_t id, const TSeriesKeys& keys) {
        rekey.Bind(1, keys.Machine);
        rekey.Bind(2, keys.Setup);
        rekey.Bind(3, id);
        rekey.Run();
      });
}

// migrations[i] takes a store of version i to version i + 1; a later
// version appends its step here and raises kSchemaVersion.
constexpr std::array<void (*)(Sql::TDatabase&), kSchemaVersion> kMigrations{ApplyVersion1,
                                                                            ApplyVersion2};

int Pragma(Sql::TDatabase& db, const char* sql) {
  Sql::TStatement statement(db, sql);
  return statement.Step() ? static_cast<int>(statement.Int(0)) : 0;
}

void SetVersion(Sql::TDatabase& db, int version) {
  // PRAGMA takes no bound parameter; the value is one of our constants.
  const std::string sql = "PRAGMA user_version = " + std::to_string(version);
  db.Execute(sql.c_str());
}

}  // namespace

TSchemaState ReadSchemaState(Sql::TDatabase& db) {
  // One statement, so one read transaction: read one by one, another
  // process creating the store could commit between them and leave tables
  // that seem to lack the application id.
  Sql::TStatement state(db,
                        "SELECT (SELECT user_version FROM pragma_user_version), "
                        "(SELECT application_id FROM pragma_application_id), "
                        "(SELECT count(*) FROM sqlite_schema)");
  TSchemaState result;
  if (state.Step()) {
    result.Version = static_cast<int>(state.Int(0));
    result.ApplicationId = static_cast<int>(state.Int(1));
    result.Empty = state.Int(2) == 0;
  }
  return result;
}

void Migrate(Sql::TDatabase& db, const TSchemaState& state, int upTo) {
  for (int version = state.Version; version < std::min(upTo, kSchemaVersion); ++version) {
    Sql::TTransaction transaction(db);
    // Another process may have migrated the store meanwhile.
    if (Pragma(db, "PRAGMA user_version") > version) continue;
    if (version == 0) {
      const std::string sql = "PRAGMA application_id = " + std::to_string(kApplicationId);
      db.Execute(sql.c_str());
    }
    kMigrations[static_cast<std::size_t>(version)](db);
    SetVersion(db, version + 1);
    transaction.Commit();
  }
}

}  // namespace History
