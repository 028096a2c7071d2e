// `kolmira-bench history push` to a PostgreSQL server: what the server
// lacks is sent once with every field, sixteen processes pushing at once
// leave each series once, a server stopped in the middle of a push keeps
// whole series only and the next push sends the rest, and a push never
// makes or changes the schema.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include "PgServer.h"
#include "PushFixture.h"
#include "app/history/store/sqlite/SqliteStore.h"
#include "harness/Spawn.h"
#include "harness/Wait.h"

namespace {

using nlohmann::json;
using PushTest::AddSeries;
using PushTest::Bench;
using PushTest::TFinished;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class Push : public ::testing::Test {
 protected:
  void SetUp() override { Dir = testx::MakeTempDir("push"); }
  void TearDown() override { testx::RemoveTempDir(Dir); }

  static void Migrate(const std::string& target) {
    const TFinished migrated = Bench({"history", "migrate", "--history", target});
    ASSERT_EQ(migrated.Status, 0) << migrated.Err;
  }

  static TFinished PushTo(const std::string& target, const std::string& local,
                          std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"history", "push", "--to", target, "--history", local};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Bench(std::move(arguments));
  }

  // Every series of a store as export --json gives it, without the ids,
  // which each store gives its own way.
  static json Exported(const std::string& store) {
    const TFinished exported = Bench({"history", "export", "--history", store});
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    json series = json::parse(exported.Out, nullptr, false);
    if (series.is_discarded()) return json();
    series = series.at("series");
    for (json& each : series) each.erase("id");
    return series;
  }

  std::string Dir;
};

TEST_F(Push, SendsWhatTheServerLacksOnceWithEveryField) {
  const PgTest::TDatabase db;
  Migrate(db.Target());
  const std::string local = Dir + "/local.db";
  AddSeries(local, "2026-12-18T10:00:00Z", 3, "mesa 24.0");
  AddSeries(local, "2026-12-18T11:00:00Z", 100);
  const TFinished first = PushTo(db.Target(), local);
  ASSERT_EQ(first.Status, 0) << first.Err;
  EXPECT_EQ(first.Err, "");
  EXPECT_THAT(first.Out, HasSubstr(": 2 series sent, 0 there already (of 2 in " + local + ")\n"));
  EXPECT_EQ(Exported(db.Target()), Exported(local));
  EXPECT_EQ(db.Sql("SELECT count(*) FROM runs"), "103");

  const TFinished again = PushTo(db.Target(), local, {"--json"});
  ASSERT_EQ(again.Status, 0) << again.Err;
  const json report = json::parse(again.Out);
  EXPECT_EQ(report.at("sent"), json::array());
  EXPECT_EQ(report.at("there_already"), 2);
  EXPECT_EQ(db.Sql("SELECT count(*) FROM series"), "2");
}

// A fleet's machines push with a role that may not change the schema: a
// push to a database without it says what to run and makes nothing.
TEST_F(Push, NeedsTheSchemaAndMakesNone) {
  const PgTest::TDatabase db;
  const std::string local = Dir + "/local.db";
  AddSeries(local, "2026-12-18T10:00:00Z");
  const TFinished pushed = PushTo(db.Target(), local);
  EXPECT_EQ(pushed.Status, 1);
  EXPECT_EQ(pushed.Out, "");
  EXPECT_THAT(pushed.Err, StartsWith("kolmira-bench history push: postgresql://"));
  EXPECT_THAT(pushed.Err, HasSubstr("history migrate"));
  EXPECT_THAT(pushed.Err, HasSubstr("; the series not sent wait in the local store " + local));
  EXPECT_EQ(std::count(pushed.Err.begin(), pushed.Err.end(), '\n'), 1) << pushed.Err;
  EXPECT_EQ(db.Sql("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"), "0");
}

// Sixteen machines push at once, with the role a fleet's machines have
// (it may only insert and select, as the README grants it): each has two
// series of its own and the same eight (copies of one store, so the same
// UUIDs) that all of them race to send. Each series ends up on the server
// once, sent by exactly one of them, whole.
TEST_F(Push, SixteenPushersAtOnceLeaveEachSeriesOnce) {
  const PgTest::TDatabase db;
  Migrate(db.Target());
  const std::string role = db.Name() + "_fleet";
  db.Sql("CREATE ROLE " + role + " LOGIN PASSWORD 'fleet-push-3'");
  db.Sql("GRANT CONNECT ON DATABASE " + db.Name() + " TO " + role);
  db.Sql("GRANT USAGE ON SCHEMA public TO " + role);
  db.Sql("GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO " + role);
  db.Sql("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO " + role);
  const std::string fleet = db.Target(role, "fleet-push-3");
  constexpr int kPushers = 16;
  const std::string shared = Dir + "/shared.db";
  std::set<std::string> uuids;
  for (int i = 0; i < 8; ++i) {
    uuids.insert(AddSeries(shared, PushTest::TimeOf(1000 + i), 50));
  }
  std::vector<std::string> locals;
  for (int p = 0; p < kPushers; ++p) {
    locals.push_back(Dir + "/local" + std::to_string(p) + ".db");
    ASSERT_EQ(testx::ReadFile(shared).empty(), false);
    std::ofstream(locals.back(), std::ios::binary) << testx::ReadFile(shared);
    for (int s = 0; s < 2; ++s) {
      uuids.insert(AddSeries(locals.back(), PushTest::TimeOf(2 * p + s), 50));
    }
  }
  ASSERT_EQ(uuids.size(), 8U + 2U * kPushers);
  std::vector<std::unique_ptr<testx::Program>> pushers;
  for (const std::string& local : locals) {
    pushers.push_back(std::make_unique<testx::Program>(
        PushTest::BenchOptions({"history", "push", "--to", fleet, "--history", local, "--json"})));
  }
  std::size_t sent = 0;
  for (auto& pusher : pushers) {
    ASSERT_EQ(pusher->WaitExit(PushTest::kBenchWait), 0) << pusher->Stderr();
    const json report = json::parse(pusher->Stdout());
    EXPECT_EQ(report.at("sent").size() + report.at("there_already").get<std::size_t>(), 10U);
    sent += report.at("sent").size();
  }
  EXPECT_EQ(sent, uuids.size());
  EXPECT_EQ(db.Sql("SELECT count(*) FROM series"), std::to_string(uuids.size()));
  EXPECT_EQ(db.Sql("SELECT count(DISTINCT uuid) FROM series"), std::to_string(uuids.size()));
  EXPECT_EQ(db.Sql(PushTest::kBrokenSeries), "0");
  EXPECT_EQ(db.Sql("SELECT count(*) FROM runs"), std::to_string(50 * uuids.size()));
  for (const std::string& uuid : uuids) {
    EXPECT_EQ(db.Sql("SELECT count(*) FROM series WHERE uuid::text = '" + uuid + "'"), "1");
  }
  db.Sql("DROP OWNED BY " + role);
  db.Sql("DROP ROLE " + role);
}

// A server of this test's own, which it stops at once (as a crash or a
// power cut would) while a push of many series runs.
class OwnServer {
 public:
  OwnServer() : Dir_("/tmp/kolmira-pg-push-" + std::to_string(getpid())) {
    EXPECT_TRUE(PgTest::StartTiedServer(Dir_));
    Password_ = testx::ReadFile(Dir_ + "/password");
    while (!Password_.empty() && Password_.back() == '\n') Password_.pop_back();
  }
  ~OwnServer() { Script("stop"); }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  void Script(const std::string& action) const {
    const std::string command =
        std::string(KOLMIRA_PRIVATE_POSTGRES) + " " + action + " " + Dir_ + " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  [[nodiscard]] std::string Target() const {
    return "postgresql://kolmira:" + PgTest::UriPart(Password_) +
           "@/postgres?host=" + PgTest::UriPart(Dir_);
  }
  [[nodiscard]] std::string Count(const char* sql) const { return PushTest::Query(Target(), sql); }

 private:
  std::string Dir_;
  std::string Password_;
};

TEST_F(Push, AServerStoppedMidPushKeepsWholeSeriesAndTheNextPushSendsTheRest) {
  const OwnServer server;
  Migrate(server.Target());
  constexpr int kSeries = 150;
  const std::string local = Dir + "/local.db";
  {
    History::TSqliteStore store(local, History::TAccess::Append);
    for (int i = 0; i < kSeries; ++i) {
      store.Append({.Result = PushTest::ResultOf(PushTest::TimeOf(i), 100)});
    }
  }
  testx::Program pushing(PushTest::BenchOptions(
      {"history", "push", "--to", server.Target(), "--history", local, "--json"}));
  ASSERT_TRUE(testx::WaitUntil(
      [&] { return std::stoi("0" + server.Count("SELECT count(*) FROM series")) >= 20; },
      std::chrono::seconds(60), std::chrono::milliseconds(20)));
  server.Script("crash");
  ASSERT_EQ(pushing.WaitExit(PushTest::kBenchWait), 1) << pushing.Stderr();
  EXPECT_THAT(pushing.Stderr(), StartsWith("kolmira-bench history push: postgresql://kolmira@"));
  EXPECT_THAT(pushing.Stderr(), HasSubstr("; the series not sent wait in the local store " + local +
                                          " (the next push sends them)\n"));
  const json stopped = json::parse(pushing.Stdout());
  EXPECT_GT(stopped.at("waiting").get<int>(), 0);

  server.Script("restart");
  EXPECT_EQ(server.Count(PushTest::kBrokenSeries), "0");
  const int kept = std::stoi(server.Count("SELECT count(*) FROM series"));
  EXPECT_LT(kept, kSeries);
  // What the stopped push reported sent is there (a commit whose answer
  // was lost with the server may be there too).
  EXPECT_GE(kept, static_cast<int>(stopped.at("sent").size()));

  // The rest, up to 130 series, take a minute and more under the
  // sanitizers on a loaded machine.
  testx::Program next(PushTest::BenchOptions(
      {"history", "push", "--to", server.Target(), "--history", local, "--json"}));
  ASSERT_EQ(next.WaitExit(std::chrono::seconds(300)), 0) << next.Stderr();
  const json report = json::parse(next.Stdout());
  EXPECT_EQ(report.at("sent").size(), static_cast<std::size_t>(kSeries - kept));
  EXPECT_EQ(report.at("there_already"), kept);
  EXPECT_EQ(server.Count("SELECT count(*) FROM series"), std::to_string(kSeries));
  EXPECT_EQ(server.Count(PushTest::kBrokenSeries), "0");
  EXPECT_EQ(server.Count("SELECT count(*) FROM runs"), std::to_string(kSeries * 100));
}

}  // namespace
