// `kolmira-bench history` and its commands on a store of the test's own:
// import stores a file once, export --json gives every field of each file
// back, show prints a series as the runner did, and every fault ends with
// one line naming what is wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "HistoryFixture.h"
#include "app/history/HistoryCommand.h"
#include "app/result/SeriesJson.h"
#include "app/result/SeriesText.h"

namespace {

using HistoryTest::FullReport;
using HistoryTest::FullResult;
using HistoryTest::Output;
using nlohmann::json;
using ::testing::HasSubstr;

class HistoryCommand : public ::testing::Test {
 protected:
  Output Run(const std::vector<std::string>& arguments, bool withStore = true) {
    return HistoryTest::RunHistory(arguments, withStore ? Store : std::string());
  }

  std::string Write(const std::string& name, const json& result) {
    return HistoryTest::WriteResult(Dir, name, result);
  }

  HistoryTest::TempDir Dir;
  std::string Store = Dir.File("history.db");
};

TEST_F(HistoryCommand, ImportsAFileOnceAndExportsEveryFieldOfItBack) {
  json old = FullResult("2026-12-01T00:00:00Z");
  old.erase("environment");  // as older versions wrote them
  old.erase("precision");
  old.erase("noise");
  const std::vector<json> results{FullResult(), old};
  const std::string a = Write("a.json", results[0]);
  const std::string b = Write("b.json", results[1]);
  Output imported = Run({"import", a, b});
  ASSERT_EQ(imported.Status, 0) << imported.Err;
  EXPECT_THAT(imported.Out, HasSubstr(a + ": stored as series 1"));
  Output again = Run({"import", a});
  EXPECT_THAT(again.Out, HasSubstr(a + ": stored already as series 1"));

  const Output exported = Run({"export", "--json"});
  ASSERT_EQ(exported.Status, 0) << exported.Err;
  const json document = json::parse(exported.Out);
  ASSERT_EQ(document.at("series").size(), 2U);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(document.at("series")[i].at("result"), results[i]) << "file " << i;
  }
  // An export imported into another store keeps each series' UUID, so it
  // merges with what is there.
  const std::string file = Write("export.json", document);
  Store = Dir.File("other.db");
  ASSERT_EQ(Run({"import", file}).Status, 0);
  ASSERT_EQ(Run({"import", a}).Status, 0);
  const json list = json::parse(Run({"--json"}).Out);
  std::set<std::string> exportedIds;
  std::set<std::string> storedIds;
  for (const json& series : document.at("series")) exportedIds.insert(series.at("uuid"));
  for (const json& series : list.at("series")) storedIds.insert(series.at("uuid"));
  EXPECT_EQ(storedIds, exportedIds);
}

TEST_F(HistoryCommand, AResultThatNamesItselfKeepsItsIdAndLabel) {
  Model::TSeries series = FullReport();
  series.Id = "0b6e4a52-93c1-4d0e-9f5a-2a3c4e5f6a7b";
  series.Label = "mesa 24";
  const std::string file = Write("named.json", HistoryTest::ResultOf(series));
  ASSERT_EQ(Run({"import", file}).Status, 0);
  const json listed = json::parse(Run({"--json"}).Out).at("series").at(0);
  EXPECT_EQ(listed.at("uuid"), series.Id);
  EXPECT_EQ(listed.at("label"), "mesa 24");
  // Its id is the series: the same id again is not stored twice.
  series.WarmupRuns = 9;
  EXPECT_THAT(Run({"import", Write("again.json", HistoryTest::ResultOf(series))}).Out,
              HasSubstr("stored already as series 1"));
}

TEST_F(HistoryCommand, ShowPrintsASeriesAsTheRunnerReportedIt) {
  const Model::TSeries report = FullReport();
  ASSERT_EQ(Run({"import", "--label", "driver 2", Write("a.json", FullResult())}).Status, 0);
  const Output json = Run({"show", "latest", "--json"});
  EXPECT_EQ(json.Out, HistoryTest::ResultOf(report).dump(2) + "\n");
  std::ostringstream runner;
  Model::PrintText(runner, report);
  const Output text = Run({"show", "1"});
  ASSERT_EQ(text.Status, 0) << text.Err;
  EXPECT_THAT(text.Out, HasSubstr("  label           driver 2\n"));
  EXPECT_THAT(text.Out, ::testing::EndsWith("\n\n" + runner.str()));
}

TEST_F(HistoryCommand, ListsTheSeriesNewestFirstInATableOrJson) {
  for (const char* time : {"2026-12-01T00:00:00Z", "2026-12-02T00:00:00Z"}) {
    ASSERT_EQ(Run({"import", Write(std::string(time) + ".json", FullResult(time))}).Status, 0);
  }
  const Output table = Run({});
  ASSERT_EQ(table.Status, 0) << table.Err;
  const auto second = table.Out.find("\n    2  2026-12-02T00:00:00Z  -");
  const auto first = table.Out.find("\n    1  2026-12-01T00:00:00Z  -");
  EXPECT_TRUE(second != std::string::npos && first != std::string::npos && second < first)
      << table.Out;
  EXPECT_THAT(table.Out, HasSubstr("2214976 .. 2478378  no"));
  const json list = json::parse(Run({"--json", "--since", "2026-12-02"}).Out);
  ASSERT_EQ(list.at("series").size(), 1U);
  EXPECT_EQ(list.at("series")[0].at("id"), 2);
  EXPECT_EQ(list.at("series")[0].at("valid"), false);
}

TEST_F(HistoryCommand, ExportsOneCsvLinePerRun) {
  ASSERT_EQ(Run({"import", "--label", "a, \"b\"", Write("a.json", FullResult())}).Status, 0);
  const Output csv = Run({"export", "--csv"});
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  std::istringstream lines(csv.Out);
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[0],
            "series,uuid,time_utc,label,machine_key,series_valid,run,score,precise_score,"
            "elapsed_ticks_ms,elapsed_us,preparation_us,ellipses_us,rectangles_us,lines_us,"
            "tour_us,valid");
  EXPECT_THAT(rows[2], HasSubstr(",\"a, \"\"b\"\"\","));
  EXPECT_THAT(rows[2], ::testing::EndsWith(",41400,105,106,107,108,109,false"));
}

TEST_F(HistoryCommand, EachFaultEndsWithOneLineNamingIt) {
  const std::string bad = Dir.File("bad.json");
  std::ofstream(bad) << "{\"program\": ";
  const std::string good = Write("good.json", FullResult());
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::string Line;
  };
  for (const auto& [arguments, status, line] : std::vector<Case>{
           {{}, 1, "kolmira-bench history: " + Store + ": does not exist"},
           {{"show"}, 2, "ID is required"},
           {{"--since", "yesterday"}, 2, "\"yesterday\" is not a time"},
           {{"export", "--json", "--csv"}, 2, "excludes"},
           {{"import", bad, good}, 1, "kolmira-bench history import: " + bad + ": not JSON"},
           {{"show", "9"}, 1, "kolmira-bench history: " + Store + ": has no series \"9\""},
       }) {
    const Output output = Run(arguments);
    EXPECT_EQ(output.Status, status) << output.Err;
    EXPECT_THAT(output.Err, HasSubstr(line));
    EXPECT_EQ(std::count(output.Err.begin(), output.Err.end(), '\n'), 1) << output.Err;
  }
  // The good file after the bad one was imported all the same.
  EXPECT_EQ(json::parse(Run({"--json"}).Out).at("series").size(), 1U);
}

// Each decision prints one line naming the series and its reason; an
// exclusion of a series excluded already, or an inclusion of one that is
// not, records nothing and exits 2; a series that is not there, or a store
// that is not, exits 1 and makes no store.
TEST_F(HistoryCommand, EachDecisionPrintsOneLineAndOneThatChangesNothingIsRefused) {
  for (const char* time : {"2026-12-01T00:00:00Z", "2026-12-02T00:00:00Z"}) {
    ASSERT_EQ(Run({"import", Write(std::string(time) + ".json", FullResult(time))}).Status, 0);
  }
  const json listed = json::parse(Run({"--json"}).Out).at("series");
  const std::string one = "#1 " + listed[1].at("uuid").get<std::string>().substr(0, 8);
  const std::string two = "#2 " + listed[0].at("uuid").get<std::string>().substr(0, 8);
  const std::string refused = "kolmira-bench history: ";
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::string Out;
    std::string Err;
  };
  for (const auto& [arguments, status, out, err] : std::vector<Case>{
           {{"exclude", "1", "--reason", "built the kernel meanwhile"},
            0,
            one + ": excluded (\"built the kernel meanwhile\")\n",
            ""},
           {{"exclude", "1", "--reason", "again"},
            2,
            "",
            refused + one + ": is excluded already (nothing recorded)\n"},
           {{"include", "2"}, 2, "", refused + two + ": is not excluded (nothing recorded)\n"},
           {{"include", listed[1].at("uuid")}, 0, one + ": included\n", ""},
           {{"accept", "latest", "--reason", "new \x1b[31mdriver"},
            0,
            two + ": accepted (\"new \\x1b[31mdriver\")\n",
            ""},
           {{"delete", "2"}, 0, two + ": deleted\n", ""},
           {{"delete", "2"}, 1, "", refused + Store + ": has no series \"2\"\n"},
       }) {
    SCOPED_TRACE(arguments.front() + " " + arguments[1]);
    const Output output = Run(arguments);
    EXPECT_EQ(output.Status, status);
    EXPECT_EQ(output.Out, out);
    EXPECT_EQ(output.Err, err);
  }
  const Output exclude = Run({"exclude", "1"});
  EXPECT_EQ(exclude.Status, 2);
  EXPECT_THAT(exclude.Err, HasSubstr("--reason is required"));
  EXPECT_EQ(Run({"exclude", "1", "--reason", ""}).Status, 2);

  Store = Dir.File("none/history.db");
  const Output missing = Run({"accept", "1"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_THAT(missing.Err, HasSubstr(Store + ": does not exist"));
  EXPECT_FALSE(std::filesystem::exists(Dir.File("none")));
}

// The list marks an excluded series (its reason in --json) and ends with
// every decision: when, what, which series, why.
TEST_F(HistoryCommand, TheListMarksExcludedSeriesAndEndsWithTheDecisions) {
  for (const char* time : {"2026-12-01T00:00:00Z", "2026-12-02T00:00:00Z"}) {
    ASSERT_EQ(Run({"import", Write(std::string(time) + ".json", FullResult(time))}).Status, 0);
  }
  ASSERT_EQ(Run({"exclude", "1", "--reason", "built the kernel \x1b[2J meanwhile"}).Status, 0);
  ASSERT_EQ(Run({"delete", "2"}).Status, 0);
  const Output text = Run({});
  ASSERT_EQ(text.Status, 0) << text.Err;
  EXPECT_THAT(text.Out, ::testing::MatchesRegex(
                            "(.|\n)*\n    1  2026-12-01T00:00:00Z  -  [^\n]*  excluded\n(.|\n)*"));
  EXPECT_THAT(text.Out,
              ::testing::ContainsRegex("decisions[^\n]*:\n  20[-0-9T:]*Z  exclude  #1 [0-9a-f]{8}  "
                                       "\\(\"built the kernel \\\\x1b\\[2J meanwhile\"\\)\n"
                                       "  20[-0-9T:]*Z  delete   #2 [0-9a-f]{8}\n$"));

  const json document = json::parse(Run({"--json"}).Out);
  ASSERT_EQ(document.at("series").size(), 1U);
  EXPECT_EQ(document.at("series")[0].at("excluded").at("reason"),
            "built the kernel \x1b[2J meanwhile");
  const json& decisions = document.at("decisions");
  ASSERT_EQ(decisions.size(), 2U);
  EXPECT_EQ(decisions[0].at("kind"), "exclude");
  EXPECT_EQ(decisions[0].at("series_id"), 1);
  EXPECT_EQ(decisions[1].at("kind"), "delete");
  EXPECT_EQ(decisions[1].at("series_id"), 2);
  EXPECT_TRUE(decisions[1].at("reason").is_null());
  EXPECT_EQ(decisions[1].at("series_uuid").get<std::string>().size(), 36U);
}

}  // namespace
