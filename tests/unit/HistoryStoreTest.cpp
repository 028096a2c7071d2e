// The history store: every field of a result comes back as it went in, a
// series is stored once however often it is appended, the list is newest
// first and filtered in the store, and a store it cannot use is refused
// without a byte of it changing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "HistoryFixture.h"
#include "app/history/store/sqlite/SqliteStore.h"

namespace {

using History::TAccess;
using History::TSqliteStore;
using HistoryTest::FullResult;
using HistoryTest::TempDir;
using nlohmann::json;
using ::testing::HasSubstr;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs constant SQL on the file directly, as another program would.
void RawSql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(HistoryStore, GivesBackEveryFieldOfAResultItStored) {
  TempDir dir;
  json result = FullResult();
  result["a_field_of_a_later_version"] = {{"nested", {1, 2.5, "three"}}};
  // Runs whose fields are not of the kinds the columns take: they are kept
  // as they are, beside the columns.
  json& runs = result["runs"];
  runs[0]["note"] = "an unknown field";
  runs[1]["precise_score"] = 2236585;  // a whole number where a decimal was
  runs[2]["phases_us"].erase("tour");
  runs.push_back({{"run", 4}, {"score", "fast"}, {"elapsed_us", 18446744073709551615u}});
  runs.push_back(json::object());
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  const auto appended = store.Append({.Result = result, .Label = "driver 1.2"});
  ASSERT_TRUE(appended.Added);
  TSqliteStore reader(dir.File("history.db"), TAccess::Read);
  const json back = reader.Result(appended.Id);
  EXPECT_EQ(back, result) << back.dump(1) << "\nwas stored as\n" << result.dump(1);
}

TEST(HistoryStore, StoresTheSameSeriesOnce) {
  TempDir dir;
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  const auto first = store.Append({.Result = FullResult()});
  const auto again = store.Append({.Result = FullResult()});
  EXPECT_FALSE(again.Added);
  EXPECT_EQ(again.Id, first.Id);
  EXPECT_EQ(again.Uuid, first.Uuid);
  // The same UUID is the same series, whatever it holds now.
  json other = FullResult("2026-12-19T08:00:00Z");
  EXPECT_FALSE(store.Append({.Result = other, .Uuid = first.Uuid}).Added);
  EXPECT_TRUE(store.Append({.Result = other}).Added);
  EXPECT_EQ(store.List().size(), 2U);
  EXPECT_THAT(first.Uuid,
              ::testing::MatchesRegex(
                  "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
}

TEST(HistoryStore, KeepsTheSummaryOfEachSeriesForTheList) {
  TempDir dir;
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  const json result = FullResult();
  json older = FullResult("2026-12-01T00:00:00Z");
  older.erase("precision");
  older.erase("environment");
  older.erase("valid");
  const auto id = store.Append({.Result = result, .Label = "new"}).Id;
  const auto oldId = store.Append({.Result = older}).Id;
  const auto series = store.Find(std::to_string(id));
  const auto& summary = series.Summary;
  EXPECT_EQ(series.Label, "new");
  EXPECT_EQ(series.TimeUtc, "2026-12-18T17:40:00Z");
  EXPECT_EQ(summary.Runs, 3);
  EXPECT_EQ(summary.MedianScore, result.at("runs")[2].at("score").get<std::int64_t>());
  EXPECT_EQ(summary.IntervalLow, result.at("precision").at("precise_score_interval").at("low"));
  EXPECT_EQ(summary.IntervalHigh, result.at("precision").at("precise_score_interval").at("high"));
  EXPECT_EQ(summary.Valid, false);
  EXPECT_EQ(summary.InvalidReasons, result.at("invalid_reasons"));
  EXPECT_THAT(summary.MachineKey.value_or(""), ::testing::MatchesRegex("[0-9a-f]{8}"));
  // A result of an older version: the interval from its runs, no key, no
  // verdict, its time the time it was stored.
  const auto oldSeries = store.Find(std::to_string(oldId));
  EXPECT_EQ(oldSeries.TimeUtc, oldSeries.StoredUtc);
  const auto& old = oldSeries.Summary;
  ASSERT_TRUE(old.IntervalLow && old.IntervalHigh && old.PreciseScore);
  EXPECT_LE(*old.IntervalLow, *old.PreciseScore);
  EXPECT_GE(*old.IntervalHigh, *old.PreciseScore);
  EXPECT_FALSE(old.MachineKey);
  EXPECT_FALSE(old.Valid);
}

TEST(HistoryStore, ListsNewestFirstAndFiltersByKeyLabelAndTime) {
  TempDir dir;
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  json other = FullResult("2026-12-10T12:00:00Z");
  other["environment"]["cpu"]["count"] = 4;
  const auto a = store.Append({.Result = FullResult("2026-12-01T12:00:00Z"), .Label = "old"}).Id;
  const auto c = store.Append({.Result = FullResult("2026-12-20T12:00:00Z"), .Label = "new"}).Id;
  const auto b = store.Append({.Result = other, .Label = "new"}).Id;
  const std::string key = *store.Find(std::to_string(a)).Summary.MachineKey;
  struct Case {
    History::TFilter Filter;
    std::vector<std::int64_t> Ids;
  };
  for (const auto& [filter, ids] : std::vector<Case>{
           {{}, {c, b, a}},
           {{.MachineKey = key}, {c, a}},
           {{.Label = "new"}, {c, b}},
           {{.Since = "2026-12-10T12:00:00Z"}, {c, b}},
           {{.Until = "2026-12-10T11:59:59Z"}, {a}},
           {{.MachineKey = key, .Label = "new"}, {c}},
           {{.Limit = 2}, {c, b}},
           {{.Label = "none such"}, {}},
       }) {
    std::vector<std::int64_t> got;
    for (const auto& series : store.List(filter)) got.push_back(series.Id);
    EXPECT_EQ(got, ids);
  }
}

TEST(HistoryStore, FindsASeriesByIdUuidOrPlaceFromTheNewest) {
  TempDir dir;
  TSqliteStore store(dir.File("history.db"), TAccess::Append);
  const std::string u1 = "abcd1111-0000-4000-8000-000000000001";
  const std::string u2 = "abcd2222-0000-4000-8000-000000000002";
  store.Append({.Result = FullResult("2026-12-01T00:00:00Z"), .Uuid = u1});
  store.Append({.Result = FullResult("2026-12-02T00:00:00Z"), .Uuid = u2});
  // A UUID that starts with digits only: they are an id first, and its
  // start when no series has that id.
  store.Append({.Result = FullResult("2026-11-30T00:00:00Z"),
                .Uuid = "00031234-0000-4000-8000-000000000003"});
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
  for (const auto& [selector, message] : std::vector<std::pair<std::string, std::string>>{
           {"4", "has no series \"4\""},
           {"1234", "has no series \"1234\""},
           {"latest~3", "has no series \"latest~3\""},
           {"latest~x", "latest~N takes a whole number"},
           {"abcd", "more than one series whose UUID starts \"abcd\""},
           {"no such", "give an id, a UUID or its first digits"}}) {
    try {
      store.Find(selector);
      ADD_FAILURE() << selector << " was found";
    } catch (const History::EStoreError& error) {
      EXPECT_THAT(error.what(), HasSubstr(message)) << selector;
    }
  }
}

TEST(HistoryStore, ANewStoreIsVersionOneInWalMode) {
  TempDir dir;
  const std::string path = dir.File("a/b/history.db");  // directories made
  TSqliteStore(path, TAccess::Append).Append({.Result = FullResult()});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const auto pragma = [db](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    std::string value = sqlite3_step(statement) == SQLITE_ROW
                            ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                            : "";
    sqlite3_finalize(statement);
    return value;
  };
  EXPECT_EQ(pragma("PRAGMA user_version"), "1");
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(pragma("SELECT count(*) FROM runs"), "3");
  sqlite3_close(db);
}

// The columns both stores read and write (StoreColumns.h) are those of the
// tables a new store makes, in their order, each of its kind.
TEST(HistoryStore, NamesTheColumnsOfTheTablesItMakes) {
  TempDir dir;
  const std::string path = dir.File("history.db");
  TSqliteStore(path, TAccess::Append).Append({.Result = FullResult()});
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const auto made = [db](const char* table) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT group_concat(name || ' ' || type, ', ') FROM "
                       "(SELECT name, type FROM pragma_table_info(?1) ORDER BY cid)",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
    std::string columns = sqlite3_step(statement) == SQLITE_ROW
                              ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                              : "";
    sqlite3_finalize(statement);
    return columns;
  };
  const auto type = [](History::TColumnKind kind) {
    return kind == History::TColumnKind::Real   ? "REAL"
           : kind == History::TColumnKind::Text ? "TEXT"
                                                : "INTEGER";
  };
  EXPECT_EQ(made("series"), HistoryTest::ColumnsOf(History::kSeriesColumns, type));
  EXPECT_EQ(made("runs"), HistoryTest::ColumnsOf(History::kRunColumns, type));
  sqlite3_close(db);
}

// A store that cannot be used is refused before anything is written.
TEST(HistoryStore, RefusesAStoreItCannotUseAndChangesNothing) {
  struct Case {
    const char* Name;
    std::function<void(const std::string&)> Make;
    const char* Message;
  };
  const auto stored = [](const std::string& path) {
    TSqliteStore(path, TAccess::Append).Append({.Result = FullResult()});
  };
  const std::vector<Case> cases{
      {"newer",
       [&](const std::string& path) {
         stored(path);
         RawSql(path, "PRAGMA user_version = 2");
       },
       "was made by a newer kolmira-bench (schema version 2; this one reads up to 1)"},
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
    const std::string before = Bytes(path);
    for (const TAccess access : {TAccess::Append, TAccess::Read}) {
      try {
        TSqliteStore store(path, access);
        store.Append({.Result = FullResult("2026-12-19T00:00:00Z")});
        ADD_FAILURE() << "the store was used";
      } catch (const History::EStoreError& error) {
        EXPECT_EQ(std::string(error.what()), c.Message);
      }
    }
    EXPECT_EQ(Bytes(path), before);
  }
}

TEST(HistoryStore, ALockHeldPastTheTimeoutFailsTheAppendAndLosesNothing) {
  TempDir dir;
  const std::string path = dir.File("history.db");
  TSqliteStore(path, TAccess::Append).Append({.Result = FullResult()});
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  TSqliteStore store(path, TAccess::Append, 100);
  try {
    store.Append({.Result = FullResult("2026-12-19T00:00:00Z")});
    ADD_FAILURE() << "appended under another's lock";
  } catch (const History::EStoreError& error) {
    EXPECT_EQ(std::string(error.what()), "is locked by another process (waited 0.1 s)");
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store.List().size(), 1U);
  EXPECT_EQ(store.IntegrityCheck(), "ok");
}

}  // namespace
