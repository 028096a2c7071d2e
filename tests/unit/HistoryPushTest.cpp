// `kolmira-bench history push` between two SQLite stores: it sends what the
// other store lacks, by UUID, with every field the local store keeps, sends
// nothing a second time, and a store it cannot use stops it with one line
// that says where the series wait.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "HistoryFixture.h"
#include "app/history/HistoryCommand.h"
#include "app/history/store/sqlite/SqliteStore.h"
#include "app/result/SeriesJson.h"
#include "app/result/SeriesText.h"

namespace {

using HistoryTest::FullResult;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Output {
  int Status = -1;
  std::string Out;
  std::string Err;
};

class HistoryPush : public ::testing::Test {
 protected:
  static Output Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "history");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int status = History::Run(static_cast<int>(argv.size()), argv.data(), out, err,
                                    [](std::ostream& text, const json& result) {
                                      Model::PrintText(text, result.get<Model::TSeries>());
                                    });
    return {status, out.str(), err.str()};
  }

  Output Push(const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments = {"push", "--to", Server, "--history", Local};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Run(arguments);
  }

  // Every series of `store` as export --json gives it, ids left out: the
  // two stores number their series each their own way.
  static json Exported(const std::string& store) {
    const Output exported = Run({"export", "--history", store});
    EXPECT_EQ(exported.Status, 0) << exported.Err;
    json series = json::parse(exported.Out).at("series");
    for (json& each : series) each.erase("id");
    return series;
  }

  // A series as the runner stores one: a label, a command line, its times
  // (stored in the past, so that a push that stored it anew would show).
  void Measure(const std::string& time, std::optional<std::string> label = std::nullopt) {
    History::TSqliteStore store(Local, History::TAccess::Append);
    store.Append({.Result = FullResult(time),
                  .Label = std::move(label),
                  .CommandLine = {"kolmira-bench", "--runs", "3", "--label", time},
                  .StoredUtc = time});
  }

  HistoryTest::TempDir Dir;
  std::string Local = Dir.File("local.db");
  std::string Server = Dir.File("server.db");
};

TEST_F(HistoryPush, SendsWhatTheOtherStoreLacksOnceWithEveryField) {
  Measure("2026-12-18T10:00:00Z", "mesa 24.0");
  Measure("2026-12-18T11:00:00Z");
  const Output first = Push();
  ASSERT_EQ(first.Status, 0) << first.Err;
  EXPECT_EQ(first.Err, "");
  EXPECT_THAT(first.Out, StartsWith("push to " + Server +
                                    ": 2 series sent, 0 there already (of 2 in " + Local + ")\n"));
  EXPECT_THAT(first.Out, HasSubstr("2026-12-18T10:00:00Z 3 runs [mesa 24.0] -> #1\n"));
  // UUID, label, command line, both times and every field of the result.
  EXPECT_EQ(Exported(Server), Exported(Local));

  const Output again = Push();
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(again.Out,
            "push to " + Server + ": 0 series sent, 2 there already (of 2 in " + Local + ")\n");

  // A series measured since is the one sent next, in JSON too.
  Measure("2026-12-18T12:00:00Z", "mesa 24.1");
  const Output next = Push({"--json"});
  ASSERT_EQ(next.Status, 0) << next.Err;
  const json report = json::parse(next.Out);
  EXPECT_EQ(report.at("from"), Local);
  EXPECT_EQ(report.at("to"), Server);
  EXPECT_EQ(report.at("series"), 3);
  EXPECT_EQ(report.at("there_already"), 2);
  EXPECT_EQ(report.at("waiting"), 0);
  ASSERT_EQ(report.at("sent").size(), 1U);
  EXPECT_EQ(report.at("sent")[0].at("label"), "mesa 24.1");
  EXPECT_EQ(report.at("sent")[0].at("server_id"), 3);
  EXPECT_EQ(Exported(Server), Exported(Local));
}

// The list's filters pick what a push sends; its views are refused.
TEST_F(HistoryPush, SendsTheSeriesThatPassTheFilters) {
  Measure("2026-12-18T10:00:00Z");
  Measure("2026-12-18T11:00:00Z");
  for (const char* view : {"--by-machine", "--limit"}) {
    std::vector<std::string> arguments{view};
    if (std::string_view(view) == "--limit") arguments.emplace_back("1");
    const Output refused = Push(arguments);
    EXPECT_EQ(refused.Status, 2) << view;
    EXPECT_EQ(refused.Err, "kolmira-bench history: " + std::string(view) +
                               " does not apply to history push (try --help)\n");
  }
  const Output pushed = Push({"--since", "2026-12-18T10:30:00Z"});
  ASSERT_EQ(pushed.Status, 0) << pushed.Err;
  EXPECT_THAT(pushed.Out,
              StartsWith("push to " + Server + ": 1 series sent, 0 there already (of 1"));
  const json sent = Exported(Server);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].at("time_utc"), "2026-12-18T11:00:00Z");
}

// The other store holds the same result under a UUID of its own (both
// imported the same file): it is not stored twice, and counts as there.
TEST_F(HistoryPush, TheSameResultUnderAnotherUuidIsThereAlready) {
  const std::string file = Dir.File("result.json");
  std::ofstream(file) << FullResult().dump();
  ASSERT_EQ(Run({"import", file, "--history", Local}).Status, 0);
  ASSERT_EQ(Run({"import", file, "--history", Server}).Status, 0);
  const Output pushed = Push();
  ASSERT_EQ(pushed.Status, 0) << pushed.Err;
  EXPECT_THAT(pushed.Out, StartsWith("push to " + Server + ": 0 series sent, 1 there already"));
  EXPECT_THAT(pushed.Out, HasSubstr("  there    #1 "));
  EXPECT_EQ(Exported(Server).size(), 1U);
}

TEST_F(HistoryPush, AStoreItCannotUseEndsItWithOneLineSayingWhereTheSeriesWait) {
  // No local store yet.
  const Output missing = Push();
  EXPECT_EQ(missing.Status, 1);
  EXPECT_EQ(missing.Out, "");
  EXPECT_EQ(missing.Err, "kolmira-bench history push: " + Local +
                             ": does not exist (no series has been stored there)\n");

  Measure("2026-12-18T10:00:00Z");
  // The store to send to cannot be made: its directory is a file.
  const std::string blocked = Dir.File("file");
  std::ofstream(blocked) << "x";
  const Output unusable = Run({"push", "--to", blocked + "/server.db", "--history", Local});
  EXPECT_EQ(unusable.Status, 1);
  EXPECT_EQ(unusable.Out, "");
  EXPECT_THAT(unusable.Err, StartsWith("kolmira-bench history push: " + blocked + "/server.db: "));
  EXPECT_THAT(unusable.Err, HasSubstr("; the series not sent wait in the local store " + Local +
                                      " (the next push sends them)\n"));
  EXPECT_EQ(std::count(unusable.Err.begin(), unusable.Err.end(), '\n'), 1);

  // Without --to it is a bad command line.
  EXPECT_EQ(Run({"push", "--history", Local}).Status, 2);
}

}  // namespace
