// The history against both stores: the SQLite file and a PostgreSQL
// database on the tests' private server. The store itself (what goes in
// comes out, a series is stored once) is one parameterised test over the
// two; every history command, run on the same series imported into each,
// must print the same, byte for byte, once the store's own name and the
// times the series were stored (the clock's, at each import) are put in
// words of the test. Ids and UUIDs are not normalised: the ids count from 1
// in both, and the fixture's series carry their UUIDs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "HistoryFixture.h"
#include "PgServer.h"
#include "app/history/HistoryCommand.h"
#include "app/history/store/OpenStore.h"
#include "app/history/store/RunRows.h"
#include "app/result/SeriesJson.h"
#include "app/result/SeriesText.h"

namespace {

using nlohmann::json;

using HistoryTest::Output;
using HistoryTest::RunHistory;

// A valid series of `runs` runs near `us` microseconds each (2 % noise),
// taken at hour `hour` of December, with a UUID of its own.
json Series(int hour, double us, std::uint32_t seed, const std::string& cpu = "AMD EPYC",
            std::size_t runs = 12) {
  char time[32];
  std::snprintf(time, sizeof time, "2026-12-%02dT%02d:00:00Z", 1 + hour / 24, hour % 24);
  json result = HistoryTest::ResultOf(HistoryTest::NoisyReport(time, us, seed, runs, cpu));
  char uuid[40];
  std::snprintf(uuid, sizeof uuid, "a%07x-0000-4000-8000-%012x", seed, seed * 7919U);
  result["id"] = uuid;
  return result;
}

// One store of each kind, or the one a parameter names.
class TStores {
 public:
  [[nodiscard]] std::string Sqlite() const { return Dir.File("history.db"); }
  [[nodiscard]] std::string Postgres() const { return Database.Target(); }

  // A PostgreSQL database gets its tables from `history migrate` only.
  void Migrate() const {
    const Output migrated = RunHistory({"migrate"}, Postgres());
    ASSERT_EQ(migrated.Status, 0) << migrated.Err;
  }

  HistoryTest::TempDir Dir;
  PgTest::TDatabase Database;
};

class StoreBackends : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (IsPostgres()) Stores.Migrate();
  }
  [[nodiscard]] bool IsPostgres() const { return std::string(GetParam()) == "postgresql"; }
  [[nodiscard]] std::string Target() const {
    return IsPostgres() ? Stores.Postgres() : Stores.Sqlite();
  }
  std::unique_ptr<History::TStore> Open(History::TAccess access) const {
    return History::OpenStore(Target(), access);
  }

  TStores Stores;
};

TEST_P(StoreBackends, GivesBackEveryFieldOfTheResultAsItWasAppended) {
  json full = HistoryTest::FullResult();
  // Doubles that need all their 17 digits, and a run field no column has.
  full["runs"][0]["precise_score"] = 0.1 + 0.2;
  full["runs"][1]["precise_score"] = 1.0 / 3.0;
  full["runs"][2]["extra"] = {{"nested", {1, 2.5, "three"}}};
  full["runs"][2]["score"] = "not a number";
  const auto store = Open(History::TAccess::Append);
  const History::TAppended appended = store->Append(
      {.Result = full, .Label = "mesa 24.1", .CommandLine = {"kolmira-bench", "--runs", "3"}});
  ASSERT_TRUE(appended.Added);
  EXPECT_EQ(store->Result(appended.Id), full);
  EXPECT_EQ(json::parse(store->ResultText(appended.Id)), full);
  json document = full;
  document.erase("runs");
  EXPECT_EQ(store->Document(appended.Id), document);
  const std::vector<History::TRunPhases> phases = store->RunPhases(appended.Id);
  ASSERT_EQ(phases.size(), 3U);
  EXPECT_EQ(phases[0].Us[0], full["runs"][0]["phases_us"]["preparation"].get<std::int64_t>());
  // Each run's columns one at a time, as compare reads them.
  std::vector<json> runs;
  store->ForEachRun(appended.Id,
                    [&](const History::TRunRow& row) { runs.push_back(History::JoinRun(row)); });
  EXPECT_EQ(json(runs), full["runs"]);
  // Another connection to the same store, as the page reads in parts.
  EXPECT_EQ(store->OpenReader()->Result(appended.Id), full);
  // The whole UUID: a start of a random one may be all digits, which names
  // an id.
  const History::TStoredSeries found = store->Find(appended.Uuid);
  EXPECT_EQ(found.Id, appended.Id);
  EXPECT_EQ(found.Label, "mesa 24.1");
  EXPECT_EQ(found.CommandLine, (std::vector<std::string>{"kolmira-bench", "--runs", "3"}));
  EXPECT_EQ(found.Summary.Runs, 3);
  EXPECT_EQ(found.Summary.Valid, false);
  EXPECT_EQ(found.Summary.InvalidReasons, full["invalid_reasons"]);
}

TEST_P(StoreBackends, StoresASeriesOnceByItsUuidOrByItsResult) {
  const auto store = Open(History::TAccess::Append);
  const json a = Series(1, 40000, 1);
  const History::TAppended first = store->Append({.Result = a});
  const History::TAppended sameResult = store->Append({.Result = a});
  json other = Series(2, 40000, 2);
  const History::TAppended sameUuid = store->Append({.Result = other, .Uuid = first.Uuid});
  const History::TAppended upperCase = store->Append(
      {.Result = Series(3, 40000, 3), .Uuid = std::string("ABCDEF01-0000-4000-8000-000000000001")});
  const History::TAppended next = store->Append({.Result = other});
  EXPECT_TRUE(first.Added);
  EXPECT_FALSE(sameResult.Added);
  EXPECT_EQ(sameResult.Id, first.Id);
  EXPECT_FALSE(sameUuid.Added);
  EXPECT_EQ(sameUuid.Id, first.Id);
  EXPECT_EQ(upperCase.Uuid, "abcdef01-0000-4000-8000-000000000001");
  // A series already stored takes no id: the next one is the next number.
  EXPECT_TRUE(next.Added);
  EXPECT_EQ(next.Id, upperCase.Id + 1);
  EXPECT_EQ(store->List().size(), 3U);
}

TEST_P(StoreBackends, FindsASeriesByEachKindOfSelectorAndSaysWhenItCannot) {
  const auto store = Open(History::TAccess::Append);
  for (int i = 0; i < 4; ++i) {
    const json series = Series(i, 40000, 10 + i);
    store->Append({.Result = series, .Uuid = series.at("id").get<std::string>()});
  }
  struct Case {
    const char* Selector;
    std::int64_t Id;  // 0: none found
    const char* Complaint;
  };
  const std::string uuid3 = store->Find("3").Uuid;
  const Case cases[] = {
      {"2", 2, ""},
      {"latest", 4, ""},
      {"latest~3", 1, ""},
      {"latest~4", 0, "has no series \"latest~4\""},
      {"latest~x", 0, "latest~N takes a whole number"},
      {"99", 0, "has no series \"99\""},
      {"a000000e", 0, "has no series \"a000000e\""},
      {"a000", 0, "has more than one series whose UUID starts \"a000\""},
      {"a b", 0, "give an id, a UUID or its first digits"},
  };
  EXPECT_EQ(store->Find("A000000C").Id, 3);
  EXPECT_EQ(store->Find(uuid3).Id, 3);
  for (const Case& c : cases) {
    if (c.Id != 0) {
      EXPECT_EQ(store->Find(c.Selector).Id, c.Id) << c.Selector;
      continue;
    }
    try {
      store->Find(c.Selector);
      ADD_FAILURE() << c.Selector << " found a series";
    } catch (const History::EStoreError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr(c.Complaint)) << c.Selector;
    }
  }
}

// Each decision comes back in order with its series' UUID and reason; a
// delete takes the series and its runs along; a series that is not there
// takes no decision; a setup key narrows the list.
TEST_P(StoreBackends, KeepsEachDecisionAndADeleteTakesItsSeriesAndRunsAlong) {
  const auto store = Open(History::TAccess::Append);
  const History::TAppended a = store->Append({.Result = Series(1, 40000, 1)});
  json deeper = Series(2, 40000, 2);
  deeper["environment"]["screen"]["depth"] = 16;
  const History::TAppended b = store->Append({.Result = deeper});
  using K = History::TDecisionKind;
  const struct {
    K Kind;
    History::TAppended Series;
    const char* Reason;
  } made[] = {{K::Exclude, a, "built the kernel meanwhile"},
              {K::Accept, b, ""},
              {K::Delete, b, "measured the wrong build"}};
  const std::string setup = *store->Find("2").Summary.SetupKey;
  History::TFilter bySetup;
  bySetup.SetupKey = setup;
  EXPECT_EQ(store->List(bySetup).size(), 1U);
  for (const auto& each : made) store->Decide(each.Kind, each.Series.Id, each.Reason);
  const std::vector<History::TDecision> decisions = Open(History::TAccess::Read)->Decisions();
  ASSERT_EQ(decisions.size(), std::size(made));
  for (std::size_t i = 0; i < decisions.size(); ++i) {
    EXPECT_EQ(decisions[i].Kind, made[i].Kind) << i;
    EXPECT_EQ(decisions[i].SeriesId, made[i].Series.Id) << i;
    EXPECT_EQ(decisions[i].SeriesUuid, made[i].Series.Uuid) << i;
    EXPECT_EQ(decisions[i].Reason, made[i].Reason) << i;
    EXPECT_EQ(decisions[i].DecidedUtc.size(), 20U) << decisions[i].DecidedUtc;
  }
  EXPECT_EQ(History::ExcludedIds(decisions), std::vector<std::int64_t>{a.Id});
  EXPECT_TRUE(store->List(bySetup).empty());
  std::size_t runs = 0;
  store->ForEachRun(b.Id, [&runs](const History::TRunRow&) { ++runs; });
  EXPECT_EQ(runs, 0U);
  try {
    store->Decide(K::Include, b.Id, "");
    ADD_FAILURE() << "decided on a deleted series";
  } catch (const History::EStoreError& error) {
    EXPECT_EQ(std::string(error.what()), "has no series " + std::to_string(b.Id));
  }
  EXPECT_EQ(store->Decisions().size(), std::size(made));
}

INSTANTIATE_TEST_SUITE_P(Both, StoreBackends, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

// Every time of the form the store writes, for the stored times and the
// times decisions were made.
std::set<std::string> StoredTimes(const std::string& store) {
  std::set<std::string> times;
  const json exported = json::parse(RunHistory({"export", "--json"}, store).Out);
  for (const json& series : exported.at("series")) {
    times.insert(series.at("stored_utc").get<std::string>());
  }
  const json listed = json::parse(RunHistory({"--json"}, store).Out);
  for (const json& decision : listed.at("decisions")) {
    times.insert(decision.at("decided_utc").get<std::string>());
  }
  return times;
}

std::string Normalised(std::string text, const std::string& name,
                       const std::set<std::string>& stored) {
  const auto replaceAll = [&text](const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  };
  // The page says when it was made: first, as that time can be, to the
  // second, one a series was stored at.
  text = std::regex_replace(text, std::regex("Made [0-9T:Z-]+"), "Made <now>");
  replaceAll(name, "<store>");
  for (const std::string& time : stored) replaceAll(time, "<stored>");
  return text;
}

TEST(HistoryOnBothStores, EveryCommandPrintsTheSameForTheSameSeries) {
  TStores stores;
  stores.Migrate();
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) {
    json series = Series(i * 5, i < 7 ? 40000 : 46000, 100 + i, i == 4 ? "other CPU" : "AMD EPYC");
    if (i == 5) series["invalid_reasons"] = {"the window was covered"};
    if (i >= 6) series["label"] = "mesa 24.1";
    if (i < 4) series["label"] = "mesa 24.0";
    files.push_back(stores.Dir.File("series" + std::to_string(i) + ".json"));
    std::ofstream(files.back()) << series.dump(2);
  }
  json old = HistoryTest::FullResult("2026-11-30T00:00:00Z");
  old.erase("environment");  // as older versions wrote them
  old["id"] = "0badc0de-0000-4000-8000-000000000000";
  files.push_back(stores.Dir.File("old.json"));
  std::ofstream(files.back()) << old.dump(2);

  std::vector<std::string> import{"import"};
  import.insert(import.end(), files.begin(), files.end());
  for (const std::string& store : {stores.Sqlite(), stores.Postgres()}) {
    const Output imported = RunHistory(import, store);
    ASSERT_EQ(imported.Status, 0) << imported.Err;
  }
  const std::string key = History::OpenStore(stores.Sqlite(), History::TAccess::Read)
                              ->Find("1")
                              .Summary.MachineKey.value();
  const std::string page = stores.Dir.File("page.html");
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--json"},
      {"--key", key, "--limit", "3"},
      {"--label", "mesa 24.1"},
      {"--since", "2026-12-01T10:00:00Z", "--until", "2026-12-02"},
      {"show", "1"},
      {"show", "latest", "--json"},
      {"show", "latest~3"},
      {"show", "a0000066"},
      {"show", "nothing"},
      {"show", "99"},
      {"compare", "1", "2"},
      {"compare", "1", "mesa 24.1", "3", "--json"},
      {"compare", "2", "9", "--threshold", "1"},
      {"check", "latest"},
      {"check", "latest", "--json", "--alpha", "0.01"},
      {"export", "--json"},
      {"export", "--csv"},
      {"import", files[0], files[3]},
      {"report", "--html", page},
      {"--by-machine"},
      {"--by-machine", "--json", "--label", "mesa 24.1"},
      {"--label", "mesa 24.0", "--label", "mesa 24.1"},
      {"--label", "mesa 24.0", "--label", "mesa 24.1", "--json", "--alpha", "0.1"},
      {"report", "--html", page, "--label", "mesa 24.0", "--label", "mesa 24.1"},
      {"exclude", "9", "--reason", "built the kernel meanwhile"},
      {"exclude", "9", "--reason", "again"},
      {"include", "2"},
      {"accept", "8", "--reason", "mesa 24.1 is the level now"},
      {"delete", "10"},
      {"delete", "10"},
      {},
      {"--json"},
      {"--by-machine", "--json"},
      {"check", "latest"},
      {"report", "--html", page},
  };
  std::set<std::string> sqliteTimes = StoredTimes(stores.Sqlite());
  std::set<std::string> postgresTimes = StoredTimes(stores.Postgres());
  ASSERT_FALSE(sqliteTimes.empty());
  ASSERT_FALSE(postgresTimes.empty());
  const std::string postgresName = History::StoreName(stores.Postgres());
  for (const auto& arguments : cases) {
    std::string shown;
    for (const std::string& argument : arguments) shown += argument + " ";
    const Output sqlite = RunHistory(arguments, stores.Sqlite());
    std::string sqlitePage;
    if (arguments.size() > 0 && arguments[0] == "report") {
      std::ifstream in(page);
      sqlitePage.assign(std::istreambuf_iterator<char>(in), {});
    }
    const Output postgres = RunHistory(arguments, stores.Postgres());
    EXPECT_FALSE(sqlite.Out.empty() && sqlite.Err.empty() && sqlitePage.empty()) << shown;
    EXPECT_EQ(postgres.Status, sqlite.Status) << shown;
    EXPECT_EQ(Normalised(postgres.Out, postgresName, postgresTimes),
              Normalised(sqlite.Out, stores.Sqlite(), sqliteTimes))
        << shown;
    EXPECT_EQ(Normalised(postgres.Err, postgresName, postgresTimes),
              Normalised(sqlite.Err, stores.Sqlite(), sqliteTimes))
        << shown;
    if (!sqlitePage.empty()) {
      std::ifstream in(page);
      const std::string postgresPage{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(Normalised(postgresPage, postgresName, postgresTimes),
                Normalised(sqlitePage, stores.Sqlite(), sqliteTimes));
    }
    if (!arguments.empty() &&
        std::set<std::string>{"accept", "exclude", "include", "delete"}.contains(
            arguments.front())) {
      sqliteTimes = StoredTimes(stores.Sqlite());
      postgresTimes = StoredTimes(stores.Postgres());
    }
  }
  // The cases reach what they are meant to: a table, a comparison, a gate
  // and a failure each.
  EXPECT_THAT(RunHistory({}, stores.Postgres()).Out, ::testing::HasSubstr("10 series"));
  EXPECT_THAT(RunHistory({}, stores.Postgres()).Out, ::testing::HasSubstr("excluded\n"));
  EXPECT_EQ(RunHistory({"show", "99"}, stores.Postgres()).Status, 1);
  EXPECT_THAT(RunHistory({"check", "latest"}, stores.Postgres()).Out,
              ::testing::HasSubstr("check: "));
}

// An export of either store imported into an empty one of the other kind
// exports the same text: every UUID, label, command line, stored time,
// document and run crosses, in both directions.
TEST(HistoryOnBothStores, AnExportOfEitherImportsIntoTheOtherAsItWas) {
  TStores stores;
  stores.Migrate();
  {
    const auto sqlite = History::OpenStore(stores.Sqlite(), History::TAccess::Append);
    json full = HistoryTest::FullResult();
    full["runs"][0]["precise_score"] = 1.0 / 3.0;
    full["environment"]["font_family"] = "Ume P ゴシック";
    sqlite->Append({full,
                    "mesa \"24\" ✓",
                    {"kolmira-bench", "--label", "mesa \"24\" ✓"},
                    {},
                    "2026-12-01T00:01:00Z"});
    sqlite->Append({Series(3, 40000, 7), std::nullopt, {}});
    json none = Series(4, 41000, 8);
    none["runs"] = json::array();
    sqlite->Append({none, "", {"kolmira-bench"}});
  }
  const auto exported = [](const std::string& store) {
    const Output out = RunHistory({"export"}, store);
    EXPECT_EQ(out.Status, 0) << out.Err;
    return out.Out;
  };
  const std::string original = exported(stores.Sqlite());
  const std::string file = stores.Dir.File("export.json");
  std::ofstream(file) << original;
  const Output intoPostgres = RunHistory({"import", file}, stores.Postgres());
  ASSERT_EQ(intoPostgres.Status, 0) << intoPostgres.Err;
  EXPECT_EQ(intoPostgres.Out, "imported 3 series from 1 file\n");
  const std::string fromPostgres = exported(stores.Postgres());
  EXPECT_EQ(fromPostgres, original);

  const std::string back = stores.Dir.File("back.db");
  std::ofstream(file) << fromPostgres;
  ASSERT_EQ(RunHistory({"import", file}, back).Status, 0);
  EXPECT_EQ(exported(back), original);
}

}  // namespace
