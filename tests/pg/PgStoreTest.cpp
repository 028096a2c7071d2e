// What is particular to a server store: its schema is made by `history
// migrate` alone, a role that may only insert and select can append and
// list but not migrate, processes appending the same series at once store
// it once, and a store that cannot be used (a target libpq cannot read, no
// server, a wrong password, no tables, a newer schema) costs one line that
// names it without its password, and exit 1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "HistoryFixture.h"
#include "PgServer.h"
#include "app/history/HistoryCommand.h"
#include "app/history/store/Credentials.h"
#include "app/history/store/OpenStore.h"
#include "app/history/store/pg/PgSchema.h"
#include "app/runner/HistoryAppend.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using HistoryTest::Output;

// `history ARGUMENTS...` as they are: each test gives its own --history.
Output RunHistory(const std::vector<std::string>& arguments) {
  return HistoryTest::RunHistory(arguments, "");
}

// Each `i` from 0 to 1439 gives its own valid minute of one day, so equal numbers give results
// with the same time and different numbers never do: 5 becomes 00:05, 174 becomes 02:54. The tests
// rely on this to append the same series again or a new one at will.
json Numbered(int i) {
  char time[32];
  std::snprintf(time, sizeof time, "2026-12-10T%02d:%02d:00Z", i / 60, i % 60);
  return HistoryTest::FullResult(time);
}

TEST(PgStore, OnlyMigrateMakesTheTablesAndItRefusesANewerSchemaAsItIs) {
  const PgTest::TDatabase database;
  const std::string target = database.Target();
  const Output before = RunHistory({"--history", target});
  EXPECT_EQ(before.Status, 1);
  EXPECT_THAT(before.Err, HasSubstr("holds no history tables (kolmira-bench history migrate"));
  // The refused listing must not have made the tables as a side effect, so the count is taken
  // after it and before the first migrate.
  EXPECT_EQ(database.Sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");

  // Four at once on a new database: one makes the tables, the others find
  // them made.
  std::vector<Output> migrated(4);
  // Each thread writes its own element of `migrated`, which has its full size before the threads
  // start, so the references stay valid and no lock is needed. The results are read only after
  // every join.
  std::vector<std::thread> threads;
  for (Output& each : migrated) {
    threads.emplace_back([&each, &target] { each = RunHistory({"migrate", "--history", target}); });
  }
  for (std::thread& thread : threads) thread.join();
  int made = 0;
  for (const Output& each : migrated) {
    EXPECT_EQ(each.Status, 0) << each.Err;
    made += each.Out.find("schema version 2 (made)") != std::string::npos ? 1 : 0;
    EXPECT_THAT(each.Out, Not(HasSubstr(PgTest::Server().Password)));
  }
  // All four exit 0, but just one may say it made the schema. Two would mean that both had passed
  // the check for missing tables before either had made them.
  EXPECT_EQ(made, 1);
  EXPECT_THAT(RunHistory({"migrate", "--history", target}).Out,
              HasSubstr("schema version 2 (up to date)"));
  EXPECT_EQ(RunHistory({"--history", target}).Status, 0);

  // A row with a higher version is enough to make the store look newer: the tables themselves stay
  // those of version 2. Both the listing and migrate must go by that row and stop.
  database.Sql("INSERT INTO kolmira_schema (version, changed_utc) VALUES (3, 'later')");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--history", target}, {"migrate", "--history", target}}) {
    const Output newer = RunHistory(arguments);
    EXPECT_EQ(newer.Status, 1);
    EXPECT_THAT(newer.Err, HasSubstr("was made by a newer kolmira-bench (schema version 3; "
                                     "this one reads up to 2)"));
  }
  // A migrate that went on in spite of its refusal could have written a version row of its own.
  // The highest one must still be the 3 inserted above.
  EXPECT_EQ(database.Sql("SELECT max(version) FROM kolmira_schema"), "3");
}

// The columns both stores read and write (StoreColumns.h) are those of the
// tables `history migrate` makes, in their order, each of its kind.
TEST(PgStore, MigrateMakesTheColumnsTheStoresName) {
  const PgTest::TDatabase database;
  ASSERT_EQ(RunHistory({"migrate", "--history", database.Target()}).Status, 0);
  // Joins a table's columns into one string in the order of their positions, such as "a bigint, b
  // text", so one comparison covers names, types and order. `table` goes into the SQL unescaped,
  // so pass only plain constant names.
  const auto made = [&database](const std::string& table) {
    return database.Sql(
        "SELECT string_agg(column_name || ' ' || data_type, ', ' ORDER BY ordinal_position) "
        "FROM information_schema.columns WHERE table_schema = 'public' AND table_name = '" +
        table + "'");
  };
  // Gives the name that information_schema uses for a column kind. Integer leaves the switch for
  // the return below it, which also gives the lambda a value on every path; without a default
  // label, a compiler can warn of a kind added later.
  const auto type = [](History::TColumnKind kind) {
    switch (kind) {
      case History::TColumnKind::Integer:
        break;
      case History::TColumnKind::Real:
        return "double precision";
      case History::TColumnKind::Text:
        return "text";
      case History::TColumnKind::Boolean:
        return "boolean";
    }
    return "bigint";
  };
  EXPECT_EQ(made("series"), HistoryTest::ColumnsOf(History::kSeriesColumns, type));
  EXPECT_EQ(made("runs"), HistoryTest::ColumnsOf(History::kRunColumns, type));
  EXPECT_EQ(made("decisions"), HistoryTest::ColumnsOf(History::kDecisionColumns, type));
}

TEST(PgStore, ARoleThatMayOnlyInsertAndSelectAppendsAndListsButCannotMigrate) {
  const PgTest::TDatabase database;
  ASSERT_EQ(RunHistory({"migrate", "--history", database.Target()}).Status, 0);
  // Roles belong to the whole server and not to one database, so the name is built from the
  // database's own. Tests running at once would otherwise try to create the same role.
  const std::string role = database.Name() + "_fleet";
  // The grants the README gives for a fleet's machines.
  database.Sql("CREATE ROLE " + role + " LOGIN PASSWORD 'fleet-pass-7'");
  database.Sql("GRANT CONNECT ON DATABASE " + database.Name() + " TO " + role);
  database.Sql("GRANT USAGE ON SCHEMA public TO " + role);
  // ALL TABLES means the tables that exist at the moment of the grant, so the migrate above has to
  // come first. A table made later would not be covered.
  database.Sql("GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO " + role);
  // Drawing a number from a sequence needs a right of its own, apart from INSERT on the table
  // whose default uses it.
  database.Sql("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role);
  const std::string target = database.Target(role, "fleet-pass-7");

  HistoryTest::TempDir dir;
  const std::string file = dir.File("a.json");
  std::ofstream(file) << Numbered(1).dump();
  const Output imported = RunHistory({"import", file, "--history", target});
  EXPECT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_EQ(imported.Out, "imported 1 series from 1 file\n");
  // The same file a second time: the series is recognized as stored and counted as such, with no
  // update, which this role has no right to make.
  const Output again = RunHistory({"import", file, "--history", target});
  EXPECT_EQ(again.Out, "imported 0 series (1 stored already) from 1 file\n");
  const Output listed = RunHistory({"--history", target});
  EXPECT_EQ(listed.Status, 0) << listed.Err;
  EXPECT_THAT(listed.Out, HasSubstr("1 series"));

  // The role was given USAGE on the schema but not CREATE, so migrate is refused even though the
  // schema is already up to date. The whole line is compared, to pin both the server's reason and
  // the advice after it.
  const Output migrate = RunHistory({"migrate", "--history", target});
  EXPECT_EQ(migrate.Status, 1);
  EXPECT_EQ(migrate.Err, "kolmira-bench history: " + History::StoreName(target) +
                             ": cannot be migrated by this role (permission denied for schema "
                             "public): history migrate needs a role that may create and change "
                             "the store's tables\n");
  EXPECT_THAT(migrate.Err, Not(HasSubstr("fleet-pass-7")));
  // A role cannot be dropped while grants still refer to it. DROP OWNED takes back those in this
  // database and on the database itself, so it must run before DROP ROLE.
  database.Sql("DROP OWNED BY " + role);
  database.Sql("DROP ROLE " + role);
}

TEST(PgStore, ProcessesAppendingTheSameSeriesAtOnceStoreEachOnce) {
  const PgTest::TDatabase database;
  const std::string target = database.Target();
  ASSERT_EQ(RunHistory({"migrate", "--history", target}).Status, 0);
  // Eight writers: each appends the same 20 series (half by the same
  // UUID, half by the same result) and 5 of its own.
  constexpr int kWriters = 8;
  // An exception that left a thread's function would end the whole program, so each writer catches
  // its own and puts the text in its slot. An empty string afterwards means that the writer
  // finished.
  std::vector<std::string> failures(kWriters);
  std::vector<std::set<std::int64_t>> ids(kWriters);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // `w` is captured by value because the loop changes it while the threads run; the rest is
    // captured by reference and outlives them, since they are joined below.
    threads.emplace_back([&, w] {
      try {
        // Every writer opens a store for itself, as separate processes would, so the server has to
        // settle the races between them.
        const auto store = History::OpenStore(target, History::TAccess::Append);
        for (int i = 0; i < 20; ++i) {
          History::TNewSeries series{.Result = Numbered(i)};
          // Even numbers carry a UUID shared by all writers, such as one ending in 000000000004
          // for 4, but a warning that differs by writer, so only the UUID can match them. Odd
          // numbers have no UUID and equal results, so only the result can.
          if (i % 2 == 0) {
            char uuid[40];
            std::snprintf(uuid, sizeof uuid, "c0ffee00-0000-4000-8000-%012d", i);
            series.Uuid = uuid;
            series.Result["noise"]["warning"] = "writer " + std::to_string(w);
          }
          // Append gives the id of the stored series also when another writer stored it first. The
          // sets of all writers must therefore be equal, which they would not be if a duplicate
          // got a row or an id of its own.
          ids[static_cast<std::size_t>(w)].insert(store->Append(series).Id);
        }
        // Writer 0 takes 100 to 104 and writer 7 takes 170 to 174, so these numbers meet neither
        // each other nor the shared 0 to 19.
        for (int i = 0; i < 5; ++i) store->Append({.Result = Numbered(100 + w * 10 + i)});
      } catch (const std::exception& error) {
        failures[static_cast<std::size_t>(w)] = error.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  for (const auto& each : ids) EXPECT_EQ(each, ids[0]);
  // 20 shared and 8 times 5 own series make 60, and with three runs in each result 180 runs. More
  // runs than that would mean that a writer whose series was a duplicate had still added its runs.
  EXPECT_EQ(database.Sql("SELECT count(*) FROM series"), std::to_string(20 + kWriters * 5));
  EXPECT_EQ(database.Sql("SELECT count(*) FROM runs"), std::to_string((20 + kWriters * 5) * 3));
  EXPECT_EQ(database.Sql("SELECT count(*) FROM runs r WHERE NOT EXISTS "
                         "(SELECT 1 FROM series s WHERE s.id = r.series_id)"),
            "0");
}

TEST(PgStore, AStoreThatCannotBeUsedCostsOneLineNamingItWithoutItsPassword) {
  const PgTest::TDatabase database;
  const PgTest::TDatabase empty;  // no tables
  ASSERT_EQ(RunHistory({"migrate", "--history", database.Target()}).Status, 0);
  const std::string password = PgTest::Server().Password;
  const std::string host = PgTest::UriPart(PgTest::Server().Dir);
  struct Case {
    const char* Name;
    std::string Target;
    std::string Shown;  // how the line names the store
    const char* Says;
  };
  // The runner's check at the end of this test takes the wrong password case as `cases[3]`, so a
  // new case belongs after it, or that index has to change too. Where libpq cannot read the
  // target, its parts are not known, and the line shows nothing past the scheme.
  const Case cases[] = {
      {"a target libpq cannot read",
       "postgresql://kolmira:" + password + "@/x?host=" + host + "&no_such_option=1",
       "postgresql://...",
       "is not a connection URI or conninfo string that libpq reads "
       "(invalid URI query parameter)"},
      {"a password libpq cannot decode", "postgresql://kolmira:pass%zzword@/x?host=" + host,
       "postgresql://...", "is not a connection URI or conninfo string that libpq reads"},
      {"no server on that socket",
       "postgresql://kolmira:" + password + "@/x?host=%2Ftmp%2Fkolmira-pg-nothing-here",
       "postgresql://kolmira@%2Ftmp%2Fkolmira-pg-nothing-here/x",
       "cannot be connected to (connection to server on socket "
       "\"/tmp/kolmira-pg-nothing-here/.s.PGSQL.5432\" failed: No such file or directory"},
      {"a wrong password", database.Target("kolmira", "wrong-password-42"),
       "postgresql://kolmira@" + host + "/" + database.Name(),
       "password authentication failed for user \"kolmira\""},
      {"a conninfo string with a wrong password",
       "postgresql:host=" + PgTest::Server().Dir + " dbname=" + database.Name() +
           " user=kolmira password=wrong-password-42",
       // in libpq's order of its keywords
       "postgresql:user='kolmira' dbname='" + database.Name() + "' host='" + PgTest::Server().Dir +
           "'",
       "password authentication failed"},
      {"no such database", "postgresql://kolmira:" + password + "@/no_such_database?host=" + host,
       "postgresql://kolmira@" + host + "/no_such_database",
       "database \"no_such_database\" does not exist"},
      {"no tables", empty.Target(), "postgresql://kolmira@" + host + "/" + empty.Name(),
       "holds no history tables (kolmira-bench history migrate makes them)"},
  };
  HistoryTest::TempDir dir;
  const std::string file = dir.File("a.json");
  std::ofstream(file) << Numbered(1).dump();
  for (const Case& c : cases) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--history", c.Target},
          {"import", file, "--history", c.Target},
          {"migrate", "--history", c.Target}}) {
      // Migrate would succeed on the empty database, which is what its message advises, so that
      // pair is left out.
      if (arguments[0] == "migrate" && std::string(c.Name) == "no tables") continue;
      const Output output = RunHistory(arguments);
      EXPECT_EQ(output.Status, 1) << c.Name << ": " << arguments[0];
      EXPECT_EQ(output.Out, "") << c.Name;
      EXPECT_THAT(output.Err, StartsWith("kolmira-bench history: " + c.Shown + ": ")) << c.Name;
      EXPECT_THAT(output.Err, HasSubstr(c.Says)) << c.Name;
      EXPECT_EQ(std::count(output.Err.begin(), output.Err.end(), '\n'), 1) << output.Err;
      // Every output is searched for all three passwords, whichever the case used. The server's
      // real one matters most, as several targets hold it while failing for another reason.
      EXPECT_THAT(output.Err, Not(HasSubstr(password))) << c.Name;
      EXPECT_THAT(output.Err, Not(HasSubstr("wrong-password"))) << c.Name;
      EXPECT_THAT(output.Err, Not(HasSubstr("zzword"))) << c.Name;
    }
  }
  // The runner's append says the same, and that the series waits in the
  // local store (here the test's own, as XDG_DATA_HOME).
  const std::string data = dir.File("data");
  const char* before = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned. After
  // this, `before` is only compared with null, to tell an unset variable from an empty one.
  const std::string saved = before != nullptr ? before : "";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  Runner::THistoryOptions options;
  options.Path = cases[3].Target;
  Model::TSeries report = HistoryTest::FullReport();
  std::optional<Runner::TStoredAt> at;
  ::testing::internal::CaptureStderr();
  const bool stored = Runner::AppendToHistory(options, report, at);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The environment is put back before the first check, since a failing ASSERT returns from the
  // test at once and would leave later tests with this one's data directory.
  if (before != nullptr) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
  EXPECT_FALSE(stored);
  // The series has its id and its place: the local store, where it waits.
  ASSERT_TRUE(at);
  EXPECT_EQ(at->Store, data + "/kolmira/history.db");
  EXPECT_THAT(
      err, StartsWith("kolmira-bench: history " + cases[3].Shown + ": cannot be connected to ("));
  EXPECT_THAT(err,
              HasSubstr("; the series waits in the local store " + data + "/kolmira/history.db"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_THAT(err, Not(HasSubstr("wrong-password")));
}

// A fleet's role (SELECT and INSERT on every table) records a decision but
// may not delete; a role granted before version 2 made the decisions table
// may not record one. Either refusal is one line naming what the role may
// not do, and changes nothing.
TEST(PgStore, ADecisionTheRoleMayNotMakeIsRefusedInOneLineAndChangesNothing) {
  const PgTest::TDatabase database;
  ASSERT_EQ(RunHistory({"migrate", "--history", database.Target()}).Status, 0);
  HistoryTest::TempDir dir;
  const std::string file = dir.File("a.json");
  std::ofstream(file) << Numbered(1).dump();
  ASSERT_EQ(RunHistory({"import", file, "--history", database.Target()}).Status, 0);
  // Makes a login role that may select and insert on `tables` alone and returns the target that
  // connects as it. "older" gets its tables by name, without decisions, which leaves it with the
  // rights of a grant made before that table existed.
  const auto role = [&database](const std::string& name, const std::string& tables) {
    const std::string user = database.Name() + "_" + name;
    database.Sql("CREATE ROLE " + user + " LOGIN PASSWORD 'pass-" + name + "'");
    database.Sql("GRANT CONNECT ON DATABASE " + database.Name() + " TO " + user);
    database.Sql("GRANT USAGE ON SCHEMA public TO " + user);
    database.Sql("GRANT SELECT, INSERT ON " + tables + " TO " + user);
    database.Sql("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + user);
    return database.Target(user, "pass-" + name);
  };
  const std::string fleet = role("fleet", "ALL TABLES IN SCHEMA public");
  const std::string older = role("older", "series, runs, kolmira_schema");
  struct Case {
    std::string Target;
    std::vector<std::string> Arguments;
    int Status;
    std::string Complaint;
  };
  for (const auto& [target, arguments, status, complaint] : std::vector<Case>{
           {fleet, {"exclude", "1", "--reason", "built the kernel meanwhile"}, 0, ""},
           {fleet,
            {"delete", "1"},
            1,
            "does not let this role delete series (permission denied for table series)"},
           {older,
            {"accept", "1"},
            1,
            "does not let this role record decisions (permission denied for table decisions)"},
       }) {
    std::vector<std::string> command = arguments;
    command.insert(command.end(), {"--history", target});
    const Output output = RunHistory(command);
    EXPECT_EQ(output.Status, status) << output.Err;
    EXPECT_EQ(output.Err, complaint.empty()
                              ? ""
                              : "kolmira-bench history: " + History::StoreName(target) + ": " +
                                    complaint + "\n");
  }
  // The refused delete must have removed neither the series nor any of its three runs, and the
  // refused accept must have left no row: had it been recorded, a second kind would stand beside
  // "exclude".
  EXPECT_EQ(database.Sql("SELECT count(*) FROM series"), "1");
  EXPECT_EQ(database.Sql("SELECT count(*) FROM runs"), "3");
  EXPECT_EQ(database.Sql("SELECT string_agg(kind, ' ') FROM decisions"), "exclude");
  for (const char* name : {"fleet", "older"}) {
    database.Sql("DROP OWNED BY " + database.Name() + "_" + name);
    database.Sql("DROP ROLE " + database.Name() + "_" + name);
  }
}

// A server store of version 1, made by version 1's own SQL, holding series
// of three machines and setups under the keys version 1 gave them:
// `history migrate` gives each series the keys SummaryOf gives its result,
// across many batches, and leaves its document as it was.
TEST(PgStore, MigrateBringsAVersionOneStoreToEachSeriesOwnKeys) {
  const PgTest::TDatabase database;
  {
    // MigratePg stops at the version it is given, here 1. The block closes this connection before
    // the command under test opens its own.
    History::Pq::TConnection connection(History::ConnectionString(database.Target()));
    History::MigratePg(connection, 1);
  }
  ASSERT_EQ(database.Sql("SELECT max(version) FROM kolmira_schema"), "1");
  std::vector<json> results;
  std::string documents;
  for (int i = 0; i < 3; ++i) {
    Model::TSeries report = HistoryTest::FullReport("2026-12-1" + std::to_string(i) + "T00:00:00Z");
    // Series 0 and 1 share a machine and differ in depth; 0 and 2 share the depth and differ in
    // processor. A key that ignored either difference would therefore show.
    report.Environment->Depth = i == 1 ? 16 : 24;             // another setup
    if (i == 2) report.Environment->CpuModel = "Intel Xeon";  // another machine
    results.push_back(HistoryTest::ResultOf(report));
    json document = results.back();
    // The stored document holds no runs, while `results` keeps the full result, from which the
    // expected keys are computed later.
    document.erase("runs");
    std::string text = document.dump();
    // Doubles each single quote for the SQL literal, so that it's becomes it''s. The search goes
    // on two places further, past both quotes; one place further it would find the added quote and
    // never end.
    for (std::size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2))
      text.insert(at, 1, '\'');
    documents += (documents.empty() ? "(" : ", (") + std::to_string(i) + ", '" + text + "')";
  }
  // Each of the three 1,000 times over, in turn; its label says which.
  database.Sql(
      "INSERT INTO series (uuid, digest, stored_utc, time_utc, label, machine_key, runs, "
      "invalid_reasons, document) SELECT 'u' || n || '-' || d.i, 'd' || n || '-' || d.i, 't', 't', "
      "d.i::text, 'key of version 1', 0, '[]', d.document FROM generate_series(0, 999) AS n, "
      "(VALUES " +
      documents + ") AS d (i, document) ORDER BY n, d.i");
  const Output migrated = RunHistory({"migrate", "--history", database.Target()});
  ASSERT_EQ(migrated.Status, 0) << migrated.Err;
  EXPECT_THAT(migrated.Out, HasSubstr("schema version 2 (from version 1)"));

  const auto store = History::OpenStore(database.Target(), History::TAccess::Read);
  std::set<std::string> keys;
  std::size_t seen = 0;
  store->ForEach([&](const History::TStoredSeries& series) {
    // A missing label reads as 9, which fails the check below instead of indexing past the three
    // results. That ASSERT leaves only this callback, so the walk goes on with the next series.
    const std::size_t i = std::stoul(series.Label.value_or("9"));
    ASSERT_LT(i, results.size());
    const History::TSeriesSummary expected = History::SummaryOf(results[i]);
    ++seen;
    EXPECT_EQ(series.Summary.MachineKey, expected.MachineKey) << series.Id;
    EXPECT_EQ(series.Summary.SetupKey, expected.SetupKey) << series.Id;
    keys.insert(series.Summary.MachineKey.value_or("-") + " " +
                series.Summary.SetupKey.value_or("-"));
    // Documents are compared for a sample, since each takes a query of its own in the middle of
    // the walk. With ids 1 to 3000 in the order of insertion, these are 997, 1994 and 2991, whose
    // labels are 0, 1 and 2: one of each kind.
    if (series.Id % 997 == 0) {
      json document = results[i];
      document.erase("runs");
      EXPECT_EQ(store->Document(series.Id), document) << series.Id;
    }
  });
  // The checks above run inside the callback and would pass unnoticed if it were never called, so
  // the number of series seen is checked as well.
  EXPECT_EQ(seen, 3000U);
  EXPECT_EQ(keys.size(), 3U) << "each machine and setup its own keys";
}

}  // namespace
