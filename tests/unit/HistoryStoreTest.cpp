// The history store: every field of a result comes back as it went in, a
// series is stored once however often it is appended, the list is newest
// first and filtered in the store, and a store it cannot use is refused
// without a byte of it changing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "HistoryFixture.h"
#include "app/history/store/sqlite/Schema.h"
#include "app/history/store/sqlite/SqliteStore.h"

namespace {

using History::TAccess;
using History::TDecisionKind;
using History::TSqliteStore;
using HistoryTest::FullResult;
using HistoryTest::TempDir;
using nlohmann::json;
using ::testing::HasSubstr;

// Reads in binary mode, so a comparison before and after sees each byte as it is on disk. A file
// that cannot be opened gives an empty string, not an error.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs constant SQL on the file directly, as another program would.
void RawSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // ASSERT needs a function returning void, and it leaves this function alone: the test that
  // called it goes on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // sqlite3_exec runs every statement in the string, split at the semicolons. The migration test
  // relies on this to attach a file and copy two tables in one call, on one connection.
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The first column of the first row of `sql`, run on the file directly
// (empty for no row, "NULL" for a null).
std::string Scalar(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return "(cannot open)";
  sqlite3_stmt* statement = nullptr;
  // The result is not looked at here: SQL that does not compile leaves `statement` null, the step
  // then gives no row, and the caller compares against an empty string. Finalizing a null
  // statement does nothing.
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  std::string value;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    // SQLite turns numbers into text here, which is why the tests compare counts with "3" and not
    // 3. The text belongs to the statement, so it is copied into `value` before the statement is
    // finalized.
    const unsigned char* text = sqlite3_column_text(statement, 0);
    value = text == nullptr ? "NULL" : reinterpret_cast<const char*>(text);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

TEST(HistoryStore, GivesBackEveryFieldOfAResultItStored) {
  // The result is bent in ways the tables have no column for, then stored and read back as JSON.
  // Equality of the whole document is the check, so a field dropped or moved between runs fails it
  // too.
  TempDir dir;
  json result = FullResult();
  result["a_field_of_a_later_version"] = {{"nested", {1, 2.5, "three"}}};
  // Runs whose fields are not of the kinds the columns take: they are kept
  // as they are, beside the columns.
  json& runs = result["runs"];
  runs[0]["note"] = "an unknown field";
  runs[1]["precise_score"] = 2236585;  // a whole number where a decimal was
  // One phase is taken out of the third run alone, so the runs no longer share the same set of
  // phases.
  runs[2]["phases_us"].erase("tour");
  // A score that is text, and an elapsed time of 2^64 - 1, twice what SQLite's signed 64-bit
  // integer can hold (2^63 - 1): neither fits an INTEGER column as it is.
  runs.push_back({{"run", 4}, {"score", "fast"}, {"elapsed_us", 18446744073709551615u}});
  // A run with no field at all must still come back as the fifth element, or the array would be
  // one shorter.
  runs.push_back(json::object());
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  const auto appended = store.Append({.Result = result, .Label = "driver 1.2"});
  ASSERT_TRUE(appended.Added);
  // A second connection, opened while the first is still open, so what it gives back has gone
  // through the file and not through the writer's memory.
  TSqliteStore reader(dir.File("history.db"), TAccess::Read);
  const json back = reader.Result(appended.Id);
  EXPECT_EQ(back, result) << back.dump(1) << "\nwas stored as\n" << result.dump(1);
}

TEST(HistoryStore, StoresTheSameSeriesOnce) {
  TempDir dir;
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  const auto first = store.Append({.Result = FullResult()});
  // Neither append names a UUID, so the second can be known for the same series by its content
  // alone. It hands back the id and UUID of the first.
  const auto again = store.Append({.Result = FullResult()});
  EXPECT_FALSE(again.Added);
  EXPECT_EQ(again.Id, first.Id);
  EXPECT_EQ(again.Uuid, first.Uuid);
  // The same UUID is the same series, whatever it holds now.
  json other = FullResult("2026-12-19T08:00:00Z");
  EXPECT_FALSE(store.Append({.Result = other, .Uuid = first.Uuid}).Added);
  // The same content without the UUID is added, which also shows that the refused append just
  // before left nothing of it behind. Four appends make two series.
  EXPECT_TRUE(store.Append({.Result = other}).Added);
  EXPECT_EQ(store.List().size(), 2U);
  // The shape of a random UUID: the 4 that opens the third group is its version, and one of 8, 9,
  // a or b opens the fourth as its variant.
  EXPECT_THAT(first.Uuid,
              ::testing::MatchesRegex(
                  "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
}

TEST(HistoryStore, KeepsTheSummaryOfEachSeriesForTheList) {
  TempDir dir;
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  const json result = FullResult();
  json older = FullResult("2026-12-01T00:00:00Z");
  // With these three taken out, the time given to FullResult above no longer counts: the series is
  // expected below to bear the time it was stored.
  older.erase("precision");
  older.erase("environment");
  older.erase("valid");
  const auto id = store.Append({.Result = result, .Label = "new"}).Id;
  const auto oldId = store.Append({.Result = older}).Id;
  // Find takes a selector as a user would type it, hence the id as text.
  const auto series = store.Find(std::to_string(id));
  const auto& summary = series.Summary;
  EXPECT_EQ(series.Label, "new");
  EXPECT_EQ(series.TimeUtc, "2026-12-18T17:40:00Z");
  EXPECT_EQ(summary.Runs, 3);
  // The median of three runs is one run's own score, and in this fixture that is the third's.
  EXPECT_EQ(summary.MedianScore, result.at("runs")[2].at("score").get<std::int64_t>());
  EXPECT_EQ(summary.IntervalLow, result.at("precision").at("precise_score_interval").at("low"));
  EXPECT_EQ(summary.IntervalHigh, result.at("precision").at("precise_score_interval").at("high"));
  EXPECT_EQ(summary.Valid, false);
  EXPECT_EQ(summary.InvalidReasons, result.at("invalid_reasons"));
  // A missing key becomes an empty string, which fails the pattern with a readable message.
  EXPECT_THAT(summary.MachineKey.value_or(""), ::testing::MatchesRegex("[0-9a-f]{8}"));
  // A result of an older version: the interval from its runs, no key, no
  // verdict, its time the time it was stored.
  const auto oldSeries = store.Find(std::to_string(oldId));
  EXPECT_EQ(oldSeries.TimeUtc, oldSeries.StoredUtc);
  const auto& old = oldSeries.Summary;
  // ASSERT, because the lines below dereference all three.
  ASSERT_TRUE(old.IntervalLow && old.IntervalHigh && old.PreciseScore);
  // The interval is worked out from the runs here, so its exact ends are not pinned, just that it
  // holds the precise score.
  EXPECT_LE(*old.IntervalLow, *old.PreciseScore);
  EXPECT_GE(*old.IntervalHigh, *old.PreciseScore);
  EXPECT_FALSE(old.MachineKey);
  EXPECT_FALSE(old.Valid);
}

TEST(HistoryStore, ListsNewestFirstAndFiltersByKeyLabelAndTime) {
  TempDir dir;
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  json other = FullResult("2026-12-10T12:00:00Z");
  // Another CPU count makes another machine key but leaves the setup key alone: this series is
  // missing from the machine's case below and present in the setup's.
  other["environment"]["cpu"]["count"] = 4;
  // Stored out of time order on purpose: a, c, b, d are of 1, 20, 10 and 5 December. Newest first
  // by time is c, b, d, a, while the order of storing reversed would be d, b, c, a.
  const auto a = store.Append({.Result = FullResult("2026-12-01T12:00:00Z"), .Label = "old"}).Id;
  const auto c = store.Append({.Result = FullResult("2026-12-20T12:00:00Z"), .Label = "new"}).Id;
  const auto b = store.Append({.Result = other, .Label = "new"}).Id;
  json deeper = FullResult("2026-12-05T12:00:00Z");
  deeper["environment"]["screen"]["depth"] = 30;  // the same machine set up otherwise
  const auto d = store.Append({.Result = deeper, .Label = "old"}).Id;
  const std::string key = *store.Find(std::to_string(a)).Summary.MachineKey;
  const std::string setup = *store.Find(std::to_string(a)).Summary.SetupKey;
  const std::string deep = *store.Find(std::to_string(d)).Summary.SetupKey;
  struct Case {
    History::TFilter Filter;
    std::vector<std::int64_t> Ids;
  };
  // Fields set together must all hold: machine and setup give c and a, the two that share both.
  // Since takes in its own second, as b lies exactly on it. Until, set one second before b, leaves
  // d and a. Limit keeps the newest, not the first stored.
  for (const auto& [filter, ids] : std::vector<Case>{
           {{}, {c, b, d, a}},
           {{.MachineKey = key}, {c, d, a}},
           {{.SetupKey = setup}, {c, b, a}},
           {{.MachineKey = key, .SetupKey = setup}, {c, a}},
           {{.SetupKey = deep}, {d}},
           {{.Label = "new"}, {c, b}},
           {{.Since = "2026-12-10T12:00:00Z"}, {c, b}},
           {{.Until = "2026-12-10T11:59:59Z"}, {d, a}},
           {{.MachineKey = key, .Label = "new"}, {c}},
           {{.Limit = 2}, {c, b}},
           {{.Label = "none such"}, {}},
       }) {
    // The ids are compared as a list, so a right set in the wrong order fails as well.
    std::vector<std::int64_t> got;
    for (const auto& series : store.List(filter)) got.push_back(series.Id);
    EXPECT_EQ(got, ids);
  }
}

TEST(HistoryStore, FindsASeriesByIdUuidOrPlaceFromTheNewest) {
  TempDir dir;
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  // Both UUIDs start "abcd", so those four digits are ambiguous, and a fifth decides between them.
  const std::string u1 = "abcd1111-0000-4000-8000-000000000001";
  const std::string u2 = "abcd2222-0000-4000-8000-000000000002";
  store.Append({.Result = FullResult("2026-12-01T00:00:00Z"), .Uuid = u1});
  store.Append({.Result = FullResult("2026-12-02T00:00:00Z"), .Uuid = u2});
  // A UUID that starts with digits only: they are an id first, and its
  // start when no series has that id.
  store.Append({.Result = FullResult("2026-11-30T00:00:00Z"),
                .Uuid = "00031234-0000-4000-8000-000000000003"});
  // "latest" goes by time, not id: the third series is the last stored but the oldest, so "latest"
  // is 2 and "latest~1" is 1. "3" is taken as an id. "00031234" matches no id (there is no 31234),
  // so it falls back to the start of a UUID. Upper case finds a lower-case UUID.
  for (const auto& [selector, id] :
       std::vector<std::pair<std::string, std::int64_t>>{{"1", 1},
                                                         {"latest", 2},
                                                         {"latest~1", 1},
                                                         {u2, 2},
                                                         {"abcd1", 1},
                                                         {"ABCD2222", 2},
                                                         {"3", 3},
                                                         {"00031234", 3}}) {
    EXPECT_EQ(store.Find(selector).Id, id) << selector;
  }
  // "1234" is no id, and it stands inside the third UUID but not at its start. "latest~3" counts
  // one past the oldest, as three series end at "latest~2". The last selector is of no known form
  // and gets the advice on forms.
  for (const auto& [selector, message] : std::vector<std::pair<std::string, std::string>>{
           {"4", "has no series \"4\""},
           {"1234", "has no series \"1234\""},
           {"latest~3", "has no series \"latest~3\""},
           {"latest~x", "latest~N takes a whole number"},
           {"abcd", "more than one series whose UUID starts \"abcd\""},
           {"no such", "give an id, a UUID or its first digits"}}) {
    // Caught by hand and not with EXPECT_THROW, because the wording is checked too: each kind of
    // failure has its own message.
    try {
      store.Find(selector);
      ADD_FAILURE() << selector << " was found";
    } catch (const History::EStoreError& error) {
      EXPECT_THAT(error.what(), HasSubstr(message)) << selector;
    }
  }
}

TEST(HistoryStore, ANewStoreIsOfTheNewestVersionInWalMode) {
  TempDir dir;
  const std::string path = dir.File("a/b/history.db");  // directories made
  // The unnamed store is destroyed at the end of this statement, so its connection is closed
  // before Scalar opens the file.
  TSqliteStore(path, TAccess::Append).Append({.Result = FullResult()});
  EXPECT_EQ(Scalar(path, "PRAGMA user_version"), "2");
  // WAL mode is kept in the database file itself, so a fresh connection sees what the store set.
  EXPECT_EQ(Scalar(path, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM runs"), "3");
}

// The columns both stores read and write (StoreColumns.h) are those of the
// tables a new store makes, in their order, each of its kind.
TEST(HistoryStore, NamesTheColumnsOfTheTablesItMakes) {
  TempDir dir;
  const std::string path = dir.File("history.db");
  TSqliteStore(path, TAccess::Append).Append({.Result = FullResult()});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Gives a table's columns as "name TYPE, name TYPE". They are sorted by cid, the column's place
  // in the table, in a subquery, so that they are joined in that order.
  const auto made = [db](const char* table) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT group_concat(name || ' ' || type, ', ') FROM "
                       "(SELECT name, type FROM pragma_table_info(?1) ORDER BY cid)",
                       -1, &statement, nullptr);
    // SQLITE_STATIC makes SQLite keep the pointer without a copy. The names passed are string
    // literals, which outlive the statement.
    sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
    std::string columns = sqlite3_step(statement) == SQLITE_ROW
                              ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                              : "";
    sqlite3_finalize(statement);
    return columns;
  };
  // Every kind but Real and Text is expected as INTEGER, so a new kind with another column type
  // needs its own branch here.
  const auto type = [](History::TColumnKind kind) {
    return kind == History::TColumnKind::Real   ? "REAL"
           : kind == History::TColumnKind::Text ? "TEXT"
                                                : "INTEGER";
  };
  // Names, types and order are compared at once: a column added to the schema but not to the list,
  // or put elsewhere in one of them, fails here.
  EXPECT_EQ(made("series"), HistoryTest::ColumnsOf(History::kSeriesColumns, type));
  EXPECT_EQ(made("runs"), HistoryTest::ColumnsOf(History::kRunColumns, type));
  EXPECT_EQ(made("decisions"), HistoryTest::ColumnsOf(History::kDecisionColumns, type));
  sqlite3_close(db);
}

// A store that cannot be used is refused before anything is written.
TEST(HistoryStore, RefusesAStoreItCannotUseAndChangesNothing) {
  // Make puts a file at the path it is given; Message is the whole text of the error, not a part
  // of it.
  struct Case {
    const char* Name;
    std::function<void(const std::string&)> Make;
    const char* Message;
  };
  const auto stored = [](const std::string& path) {
    TSqliteStore(path, TAccess::Append).Append({.Result = FullResult()});
  };
  // Three ways to be unusable: a real store marked one version above the 2 this code reads, a
  // valid SQLite database with a table of someone else's, and 4,096 bytes that lack SQLite's
  // header.
  const std::vector<Case> cases{
      {"newer",
       [&](const std::string& path) {
         stored(path);
         RawSql(path, "PRAGMA user_version = 3");
       },
       "was made by a newer kolmira-bench (schema version 3; this one reads up to 2)"},
      {"foreign", [](const std::string& path) { RawSql(path, "CREATE TABLE notes (text TEXT)"); },
       "is not a Kolmira history (another program's SQLite database)"},
      {"not a database",
       [](const std::string& path) { std::ofstream(path) << std::string(4096, 'x'); },
       "is not a Kolmira history (not an SQLite database)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string path = dir.File("history.db");
    c.Make(path);
    // Taken after Make, so that what Make wrote is not counted as a change.
    const std::string before = Bytes(path);
    for (const TAccess access : {TAccess::Append, TAccess::Read}) {
      try {
        // The refusal may come from opening or from appending: both stand in the try, and the
        // failure is reached when neither throws.
        TSqliteStore store(path, access);
        store.Append({.Result = FullResult("2026-12-19T00:00:00Z")});
        ADD_FAILURE() << "the store was used";
      } catch (const History::EStoreError& error) {
        EXPECT_EQ(std::string(error.what()), c.Message);
      }
    }
    // Compared after both kinds of access, so neither may have touched the file.
    EXPECT_EQ(Bytes(path), before);
  }
}

TEST(HistoryStore, ALockHeldPastTheTimeoutFailsTheAppendAndLosesNothing) {
  TempDir dir;
  const std::string path = dir.File("history.db");
  // The store is made and closed first, so the lock below is taken on a file that already has its
  // tables.
  TSqliteStore(path, TAccess::Append).Append({.Result = FullResult()});
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, though nothing is written. In WAL mode others
  // can still read, but a second writer has to wait.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The last argument is the wait in milliseconds: 100 comes back as "waited 0.1 s". The store is
  // opened under the lock and outside the try, so opening an up-to-date store must get by without
  // the write lock.
  TSqliteStore store(path, TAccess::Append, 100);
  try {
    store.Append({.Result = FullResult("2026-12-19T00:00:00Z")});
    ADD_FAILURE() << "appended under another's lock";
  } catch (const History::EStoreError& error) {
    EXPECT_EQ(std::string(error.what()), "is locked by another process (waited 0.1 s)");
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The same store object is used again after its failed append: it still works and holds the
  // first series alone.
  EXPECT_EQ(store.List().size(), 1U);
  EXPECT_EQ(store.IntegrityCheck(), "ok");
}

// Each decision comes back in the order it was made, with its series' UUID,
// its reason and the time it was made; a delete takes the series and its
// runs along, and a series that is not there takes no decision.
TEST(HistoryStore, KeepsEachDecisionAndADeleteTakesItsSeriesAndRunsAlong) {
  TempDir dir;
  const std::string path = dir.File("history.db");
  TSqliteStore store(path, TAccess::Append);
  const History::TAppended a = store.Append({.Result = FullResult("2026-12-18T00:00:00Z")});
  const History::TAppended b = store.Append({.Result = FullResult("2026-12-19T00:00:00Z")});
  // The order matters: a is excluded and then included again, b is accepted and then deleted. The
  // loops below compare the stored decisions with this table row by row.
  const struct {
    TDecisionKind Kind;
    History::TAppended Series;
    const char* Reason;
  } made[] = {{TDecisionKind::Exclude, a, "built the kernel meanwhile"},
              {TDecisionKind::Include, a, ""},
              {TDecisionKind::Accept, b, "new driver"},
              {TDecisionKind::Delete, b, "measured the wrong build"}};
  for (const auto& each : made) {
    const History::TDecision decision = store.Decide(each.Kind, each.Series.Id, each.Reason);
    EXPECT_EQ(decision.SeriesUuid, each.Series.Uuid);
  }
  EXPECT_EQ(store.List().size(), 1U);
  // The distinct ids are joined with commas, so runs left behind by b would show as a second id.
  EXPECT_EQ(Scalar(path, "SELECT group_concat(DISTINCT series_id) FROM runs"),
            std::to_string(a.Id));

  const std::vector<History::TDecision> decisions = TSqliteStore(path, TAccess::Read).Decisions();
  // ASSERT, because the loop below indexes both lists by the same i.
  ASSERT_EQ(decisions.size(), std::size(made));
  // The time comes from the clock, so its form is checked and not its value.
  const std::regex utc("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]Z");
  for (std::size_t i = 0; i < decisions.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(decisions[i].Kind, made[i].Kind);
    EXPECT_EQ(decisions[i].SeriesId, made[i].Series.Id);
    // This holds for b too, whose row is gone by now: a decision keeps the id and UUID of a series
    // that was deleted.
    EXPECT_EQ(decisions[i].SeriesUuid, made[i].Series.Uuid);
    EXPECT_EQ(decisions[i].Reason, made[i].Reason);
    EXPECT_TRUE(std::regex_match(decisions[i].DecidedUtc, utc)) << decisions[i].DecidedUtc;
    if (i > 0) {
      EXPECT_GT(decisions[i].Id, decisions[i - 1].Id);
    }
  }
  EXPECT_TRUE(History::ExcludedIds(decisions).empty()) << "the inclusion undid the exclusion";

  // A deleted series and an id that was never given out are refused in the same words.
  for (const std::int64_t gone : {b.Id, std::int64_t{99}}) {
    try {
      store.Decide(TDecisionKind::Exclude, gone, "x");
      ADD_FAILURE() << "decided on series " << gone;
    } catch (const History::EStoreError& error) {
      EXPECT_EQ(std::string(error.what()), "has no series " + std::to_string(gone));
    }
  }
  // Still four: the two refused decisions left no record.
  EXPECT_EQ(store.Decisions().size(), std::size(made));
}

// A delete whose record cannot be written deletes nothing.
TEST(HistoryStore, ADeleteIsOneTransactionWithItsRecord) {
  TempDir dir;
  const std::string path = dir.File("history.db");
  TSqliteStore store(path, TAccess::Append);
  const std::int64_t id = store.Append({.Result = FullResult()}).Id;
  // Dropped over another connection while the store is open, so that the delete below fails at
  // writing its record.
  RawSql(path, "DROP TABLE decisions");
  EXPECT_THROW(store.Decide(TDecisionKind::Delete, id, ""), History::EStoreError);
  // The series and its three runs are both still there, so whatever the delete had done to either
  // was rolled back.
  EXPECT_EQ(store.List().size(), 1U);
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM runs"), "3");
}

// A store of version 1, made by version 1's own SQL, holding series of
// three machines and setups under the keys version 1 gave them: the
// migration gives each series the keys SummaryOf gives its result, across
// many batches, and leaves every series and run as it was.
TEST(HistoryStore, MigratesAVersionOneStoreToEachSeriesOwnKeys) {
  TempDir dir;
  const std::string source = dir.File("source.db");
  std::vector<json> results;
  {
    TSqliteStore store(source, TAccess::Append);
    // Series 0 and 1 differ in screen depth (24 and 16), series 2 has the depth of 0 but another
    // CPU. That makes three different pairs of machine key and setup key. The results are kept in
    // the order of their ids, so id 1 is results[0].
    for (int i = 0; i < 3; ++i) {
      Model::TSeries report =
          HistoryTest::FullReport("2026-12-1" + std::to_string(i) + "T00:00:00Z");
      report.Environment->Depth = i == 1 ? 16 : 24;             // another setup
      if (i == 2) report.Environment->CpuModel = "Intel Xeon";  // another machine
      results.push_back(HistoryTest::ResultOf(report));
      store.Append({.Result = results.back()});
    }
  }
  const std::string path = dir.File("history.db");
  {
    History::Sql::TDatabase db(path, History::Sql::TOpen::Create);
    // The last argument stops the migration at version 1, which gives an empty store with that
    // version's tables.
    History::Migrate(db, History::ReadSchemaState(db), 1);
  }
  ASSERT_EQ(Scalar(path, "PRAGMA user_version"), "1");
  // Each of the three 1,000 times over, in turn (ids 1, 2, 3, 4...): the
  // version 1 columns are those of today but the setup key, the runs' the
  // same.
  std::string columns;
  std::string values;
  // Builds two lists in step, the column names and the expression that fills each, so a column
  // skipped must be skipped in both.
  for (const History::TColumn& column : History::kSeriesColumns) {
    const std::string name = column.Name;
    if (name == "setup_key") continue;
    columns += (columns.empty() ? "" : ", ") + name;
    values += values.empty() ? "" : ", ";
    // With n.i from 0 to 999 and s.id from 1 to 3, the ids run 1, 2, 3, then 4, 5, 6, up to 3000.
    // The copy's number in eight hex digits replaces the first eight characters of the UUID and is
    // put before the digest, so no two copies share either. The machine key is a wrong one on
    // purpose, for the migration to replace.
    values += name == "id"            ? "n.i * 3 + s.id"
              : name == "uuid"        ? "printf('%08x', n.i) || substr(s.uuid, 9)"
              : name == "digest"      ? "printf('%08x', n.i) || s.digest"
              : name == "machine_key" ? "'key of version 1'"
                                      : "s." + name;
  }
  std::string runValues;
  for (const History::TColumn& column : History::kRunColumns) {
    const std::string name = column.Name;
    // Shifted by the same formula as the series' id, so each copied run stays with its own copy of
    // the series.
    runValues += (runValues.empty() ? "" : ", ") +
                 (name == "series_id" ? "n.i * 3 + r.series_id" : "r." + name);
  }
  // Counts n.i from 0 to 999. A WITH clause lasts for one statement, so the text is put before
  // both inserts.
  const std::string copies =
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
      "WHERE i < 999) ";
  // Joining n with the three source series gives 3,000 rows, and with their nine runs 9,000. The
  // runs are inserted without a column list, so kRunColumns must be in the table's own order.
  const std::string copy = "ATTACH '" + source + "' AS source; " + copies + "INSERT INTO series (" +
                           columns + ") SELECT " + values + " FROM n, source.series AS s; " +
                           copies + "INSERT INTO runs SELECT " + runValues +
                           " FROM n, source.runs AS r;";
  RawSql(path, copy.c_str());
  ASSERT_EQ(Scalar(path, "SELECT count(*) FROM series"), "3000");

  TSqliteStore store(path, TAccess::Append);  // migrates
  EXPECT_EQ(Scalar(path, "PRAGMA user_version"), "2");
  std::set<std::string> keys;
  std::size_t seen = 0;
  store.ForEach([&](const History::TStoredSeries& series) {
    // The ids go round the three results: id 4 gives 3 % 3 = 0, the first result again.
    const History::TSeriesSummary expected =
        History::SummaryOf(results[static_cast<std::size_t>(series.Id - 1) % 3]);
    ++seen;
    if (series.Summary.MachineKey == expected.MachineKey &&
        series.Summary.SetupKey == expected.SetupKey)
      keys.insert(*expected.MachineKey + " " + *expected.SetupKey);
    else
      ADD_FAILURE() << "series " << series.Id << " keeps another key";
  });
  // Without this count, a walk that visited nothing would raise no failure in the callback.
  EXPECT_EQ(seen, 3000U);
  // A pair goes into the set when it matches what is expected, and repeats add nothing, so three
  // means the keys are also told apart and not merely equal to SummaryOf's.
  EXPECT_EQ(keys.size(), 3U) << "each machine and setup its own keys";
  EXPECT_EQ(Scalar(path, "SELECT count(*) FROM runs"), "9000");
  // One series from the start, one from the middle and the last: id 1 is a copy of the first
  // result, 1500 and 3000 are copies of the third (1499 % 3 = 2999 % 3 = 2).
  for (const std::int64_t id : {1, 1500, 3000}) {
    EXPECT_EQ(store.Result(id), results[static_cast<std::size_t>(id - 1) % 3]) << id;
  }
  EXPECT_EQ(store.IntegrityCheck(), "ok");
}

}  // namespace
