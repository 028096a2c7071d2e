// `history compare`, `history check` and `history report` on a store of the
// test's own, filled with series whose run times the test sets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "HistoryFixture.h"
#include "app/compare/CompareMain.h"
#include "app/history/CompareRuns.h"
#include "app/history/HistoryCommand.h"
#include "app/history/HistoryReport.h"
#include "app/history/store/RunRows.h"
#include "app/history/store/sqlite/SqliteStore.h"
#include "app/result/SeriesJson.h"
#include "app/result/SeriesText.h"

namespace {

using HistoryTest::Output;
using nlohmann::json;
using ::testing::HasSubstr;

// A valid series of `runs` runs near `us` microseconds each (2 % noise),
// taken on day `day` in December; `cpu` changes the machine key.
json Series(int day, double us, std::uint32_t seed, std::size_t runs = 40,
            const std::string& cpu = "AMD EPYC", bool valid = true) {
  char time[32];
  std::snprintf(time, sizeof time, "2026-12-%02dT%02d:00:00Z", 1 + day / 24, day % 24);
  Model::TSeries report = HistoryTest::NoisyReport(time, us, seed, runs, cpu);
  if (!valid) report.InvalidReasons = {"the window was covered"};
  return HistoryTest::ResultOf(report);
}

class HistoryCompare : public ::testing::Test {
 protected:
  Output Run(std::vector<std::string> arguments, const std::string& command = "history") {
    if (command == "history") return HistoryTest::RunHistory(arguments, Store);
    arguments.insert(arguments.begin(), command);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int status = Runner::Compare::Run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
  }

  std::string Write(const std::string& name, const json& result) {
    return HistoryTest::WriteResult(Dir, name, result);
  }

  // Imports each result in turn (so ids are 1, 2, ... in this order).
  void Import(const std::vector<json>& results, const std::string& label = {}) {
    for (const json& result : results) {
      std::vector<std::string> arguments{"import", Write("in.json", result)};
      if (!label.empty()) arguments.insert(arguments.end(), {"--label", label});
      const Output imported = Run(arguments);
      ASSERT_EQ(imported.Status, 0) << imported.Err;
    }
  }

  HistoryTest::TempDir Dir;
  std::string Store = Dir.File("history.db");
};

TEST_F(HistoryCompare, TwoStoredSeriesCompareAsTheirFilesDo) {
  const json base = Series(1, 40000, 1);
  const json slower = Series(2, 44000, 2);
  const std::string a = Write("a.json", base);
  const std::string b = Write("b.json", slower);
  Import({base, slower});
  for (const std::vector<std::string>& format : {std::vector<std::string>{}, {"--json"}}) {
    std::vector<std::string> files{a, b};
    std::vector<std::string> stored{"latest~1", "latest"};
    files.insert(files.end(), format.begin(), format.end());
    stored.insert(stored.end(), format.begin(), format.end());
    const Output fromFiles = Run(files, "compare");
    const Output fromStore = Run([&] {
      std::vector<std::string> arguments{"compare"};
      arguments.insert(arguments.end(), stored.begin(), stored.end());
      return arguments;
    }());
    EXPECT_EQ(fromFiles.Status, 5) << fromFiles.Err;
    EXPECT_EQ(fromStore.Status, 5) << fromStore.Err;
    // The same report, the series' names where compare names the files.
    std::string named = fromStore.Out;
    named = std::regex_replace(named, std::regex("#1 [0-9a-f]{8}"), a);
    named = std::regex_replace(named, std::regex("#2 [0-9a-f]{8}"), b);
    EXPECT_EQ(named, fromFiles.Out);
  }
}

// What `history compare` printed with each stored series' name ("#3
// 1a2b3c4d [label]", ids from 1) where compare names its file, files[id - 1].
std::string Named(std::string text, const std::vector<std::string>& files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    text = std::regex_replace(text, std::regex("#" + std::to_string(i + 1) + " [0-9a-f]{8}"),
                              files[i]);
  }
  return text;
}

// `history compare A B C -- D E F` judges the stored series as `compare`
// judges their files: the two sides between series, each by its median.
TEST_F(HistoryCompare, SeveralSeriesASideCompareAsTheirFilesDo) {
  struct Case {
    double NewUs;
    int Status;
    const char* Verdict;
  };
  for (const auto& [newUs, status, verdict] :
       {Case{44000, 5, "slower"}, Case{40000, 0, "no significant difference"}}) {
    Store = Dir.File("history-" + std::to_string(int(newUs)) + ".db");
    std::vector<json> results;
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
      results.push_back(Series(i, i < 3 ? 40000 : newUs, std::uint32_t(i + 1), 10));
      files.push_back(
          Write(std::to_string(int(newUs)) + "-" + std::to_string(i) + ".json", results.back()));
    }
    Import(results);
    for (const std::vector<std::string>& format : {std::vector<std::string>{}, {"--json"}}) {
      std::vector<std::string> fromFiles = format;
      fromFiles.insert(fromFiles.end(),
                       {files[0], files[1], files[2], "--", files[3], files[4], files[5]});
      std::vector<std::string> fromStore{"compare"};
      fromStore.insert(fromStore.end(), format.begin(), format.end());
      fromStore.insert(fromStore.end(), {"1", "2", "3", "--", "4", "5", "6"});
      const Output files3 = Run(fromFiles, "compare");
      const Output stored = Run(fromStore);
      EXPECT_EQ(files3.Status, status) << files3.Err;
      EXPECT_EQ(stored.Status, status) << stored.Err;
      EXPECT_EQ(Named(stored.Out, files), files3.Out);
      EXPECT_THAT(stored.Out, HasSubstr(verdict));
      if (format.empty()) {
        EXPECT_THAT(stored.Out, HasSubstr("by their series"));
      }
    }
  }
  // After the "--" only the new side's series.
  const Output late = Run({"compare", "1", "--", "2", "--json"});
  EXPECT_EQ(late.Status, 2);
  EXPECT_EQ(late.Err,
            "kolmira-bench history: \"--json\" after --: only the new side's series go there (try "
            "--help)\n");
  EXPECT_EQ(Run({"compare", "1", "2", "--"}).Status, 2);
}

// Between series a series of one run is one series' median like any
// other's; where the runs of two series are compared, it stays refused.
TEST_F(HistoryCompare, AOneRunSeriesIsOneValueBetweenSeries) {
  const std::vector<json> results{Series(1, 40000, 1, 10), Series(2, 40000, 2, 1),
                                  Series(3, 44000, 3, 10), Series(4, 44000, 4, 1)};
  std::vector<std::string> files;
  for (std::size_t i = 0; i < results.size(); ++i)
    files.push_back(Write(std::to_string(i) + ".json", results[i]));
  Import(results);
  const Output fromFiles = Run({files[0], files[1], "--", files[2], files[3]}, "compare");
  const Output stored = Run({"compare", "1", "2", "--", "3", "4"});
  EXPECT_EQ(fromFiles.Status, 5) << fromFiles.Err;
  EXPECT_EQ(stored.Status, 5) << stored.Err;
  EXPECT_EQ(Named(stored.Out, files), fromFiles.Out);
  for (const std::vector<std::string>& runsCompared :
       {std::vector<std::string>{"compare", "1", "4"}, {"compare", "1", "--", "4"}}) {
    const Output refused = Run(runsCompared);
    EXPECT_EQ(refused.Status, 1);
    EXPECT_THAT(refused.Err, ::testing::MatchesRegex("kolmira-bench history: [^\n]*: has series 4, "
                                                     "which cannot be compared: #4 [0-9a-f]{8}: "
                                                     "has 1 run; comparing needs at least 2\n"));
  }
  const Output oneASide = Run({files[0], "--", files[3]}, "compare");
  EXPECT_EQ(oneASide.Status, 1);
  EXPECT_EQ(oneASide.Err,
            "kolmira-bench compare: " + files[3] + ": has 1 run; comparing needs at least 2\n");
}

// A stored run's text is written without a JSON tree (show, export, and
// the rare run compare reads through its text): it must be the run JoinRun
// gives, whatever fields the run has.
TEST(HistoryRunText, IsTheJoinedRun) {
  json runs = HistoryTest::FullResult().at("runs");
  runs.push_back({{"run", 4}, {"score", 1.5}, {"note", "a \"quoted\" field"}, {"phases_us", 7}});
  runs.push_back(json::object());
  for (const json& run : runs) {
    const History::TRunRow row = History::SplitRun(run);
    EXPECT_EQ(json::parse(History::JoinRunText(row)), History::JoinRun(row)) << run.dump();
    EXPECT_EQ(json::parse(History::JoinRunText(row)), run) << run.dump();
  }
}

// compare reads a stored run from its columns: field for field what its
// reader reads from the run in a file, also where a field compare checks
// is of another kind and so kept beside the columns.
TEST(HistoryCompareFields, AreWhatCompareReadsFromTheFile) {
  const json runner = HistoryTest::FullResult().at("runs").at(0);
  std::vector<json> runs{runner, json::object(), {{"note", "no \"score\" here"}}};
  const auto with = [&](const char* key, const json& value) {
    json run = runner;
    run[key] = value;
    return run;
  };
  const auto without = [&](const char* key) {
    json run = runner;
    run.erase(key);
    return run;
  };
  for (const json& run :
       {with("elapsed_us", 40000.5), with("elapsed_us", -5), with("elapsed_us", "40000"),
        with("elapsed_us", nullptr), with("score", 1.5), with("score", -1), with("valid", "yes"),
        with("phases_us", 7), with("phases_us", json::object()),
        with("phases_us", {{"ellipses", 1}}), without("elapsed_us"), without("score"),
        without("valid"), without("phases_us"),
        with("note", "\"elapsed_us\": a name in a value")}) {
    runs.push_back(run);
  }
  json extraPhase = runner;
  extraPhase["phases_us"]["other"] = 5;
  runs.push_back(extraPhase);
  json textPhase = runner;
  textPhase["phases_us"]["tour"] = "5";
  runs.push_back(textPhase);
  for (const json& run : runs) {
    Runner::Compare::TRunFields fromFile;
    Runner::Compare::ReadDocument(
        json{{"runs", json::array({run})}}.dump(),
        [&](std::size_t, const Runner::Compare::TRunFields& fields) { fromFile = fields; });
    EXPECT_TRUE(History::CompareFields(History::SplitRun(run)) == fromFile) << run.dump();
  }
}

TEST_F(HistoryCompare, SelectsByLabelAndNamesWhatItCannotFind) {
  Import({Series(1, 40000, 1)}, "driver-1");
  Import({Series(2, 40000, 2), Series(3, 40000, 3)}, "driver-2");
  Output byLabel = Run({"compare", "driver-1", "driver-2", "--json"});
  ASSERT_EQ(byLabel.Status, 0) << byLabel.Err;
  const json document = json::parse(byLabel.Out);
  // A label names its newest series.
  EXPECT_THAT(document.dump(), HasSubstr("#1 "));
  EXPECT_THAT(document.dump(), HasSubstr("#3 "));
  EXPECT_THAT(document.dump(), ::testing::Not(HasSubstr("#2 ")));
  for (const auto& [selector, message] : std::vector<std::pair<std::string, std::string>>{
           {"latest~3", "has no series \"latest~3\""}, {"driver-3", "has no series"}}) {
    const Output missing = Run({"compare", "latest", selector});
    EXPECT_EQ(missing.Status, 1) << selector;
    EXPECT_THAT(missing.Err, HasSubstr(message)) << selector;
    EXPECT_EQ(std::count(missing.Err.begin(), missing.Err.end(), '\n'), 1) << missing.Err;
  }
}

TEST_F(HistoryCompare, ListMarksTheSeriesWhereAStepStarts) {
  std::vector<json> results;
  for (int i = 0; i < 12; ++i) results.push_back(Series(i, i < 6 ? 30000 : 40000, i + 1));
  Import(results);
  const Output structured = Run({"--json"});
  ASSERT_EQ(structured.Status, 0) << structured.Err;
  std::vector<std::int64_t> marked;
  const json document = json::parse(structured.Out);
  for (const json& series : document.at("series")) {
    if (series.at("step").is_null()) continue;
    marked.push_back(series.at("id"));
    EXPECT_NEAR(series.at("step").at("change_percent").get<double>(), -25, 1);
  }
  EXPECT_EQ(marked, std::vector<std::int64_t>{7});
  const Output text = Run({"--limit", "8"});
  ASSERT_EQ(text.Status, 0) << text.Err;
  std::istringstream lines(text.Out);
  std::string line;
  int rows = 0;
  while (std::getline(lines, line)) {
    if (line.find(" score -2") == std::string::npos) continue;
    ++rows;
    EXPECT_EQ(line.rfind("    7  ", 0), 0U) << line;
  }
  EXPECT_EQ(rows, 1) << text.Out;
}

TEST_F(HistoryCompare, ReportListsEveryMachineKeyWithItsSeriesAndChanges) {
  json kernelUpdate = Series(3, 40000, 3);
  kernelUpdate["environment"]["kernel"] = "Linux 6.2.0 x86_64";
  Import({Series(1, 40000, 1), Series(2, 40000, 2, 40, "other CPU"), kernelUpdate});
  History::TSqliteStore store(Store, History::TAccess::Read);
  const History::TPageInput input = History::PageInputOf(store, "now");
  ASSERT_EQ(input.Machines.size(), 2U);
  EXPECT_EQ(input.Machines[0].Series.size(), 2U);
  EXPECT_EQ(input.Machines[1].Series.size(), 1U);
  ASSERT_EQ(input.Machines[0].Changes.size(), 1U);
  EXPECT_EQ(input.Machines[0].Changes[0].Index, 1U);
  EXPECT_EQ(input.Machines[0].Changes[0].Fields.at(0).After, "Linux 6.2.0 x86_64");
  EXPECT_EQ(input.PhaseNames.size(), input.Machines[0].Series[0].Phases.size());
  EXPECT_NEAR(input.Machines[0].Series[0].Phases.at(0).Median, 40000.0 / 6 / 1000, 0.5);

  const std::string page = Dir.File("page.html");
  const Output written = Run({"report", "--html", page});
  ASSERT_EQ(written.Status, 0) << written.Err;
  std::ifstream in(page);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& machine : input.Machines) EXPECT_THAT(html, HasSubstr(machine.Key));
  const Output unwritable = Run({"report", "--html", Dir.File("no/such/dir/page.html")});
  EXPECT_EQ(unwritable.Status, 1);
  EXPECT_EQ(std::count(unwritable.Err.begin(), unwritable.Err.end(), '\n'), 1) << unwritable.Err;
}

}  // namespace

// A store large enough that the page reads it in parts, each on a
// connection of its own: every series still lands in its machine key, in
// time order, with its own phases, and a change is found where it is even
// when it falls at the edge of a part.
TEST_F(HistoryCompare, ReportOfManySeriesKeepsEachInItsPlace) {
  History::TSqliteStore store(Store, History::TAccess::Append);
  constexpr int kSeries = 300;
  std::vector<std::string> uuids;
  for (int i = 0; i < kSeries; ++i) {
    json result = Series(i, 40000 + 60 * i, std::uint32_t(i), 6, i % 2 ? "B" : "A");
    if (i >= 200) result["environment"]["kernel"] = "Linux 6.2.0 x86_64";
    uuids.push_back(store.Append({result}).Uuid);
  }
  const History::TPageInput input = History::PageInputOf(store, "now");
  ASSERT_EQ(input.Machines.size(), 2U);
  for (std::size_t m = 0; m < 2; ++m) {
    const History::TPageMachine& machine = input.Machines[m];
    ASSERT_EQ(machine.Series.size(), std::size_t(kSeries / 2)) << m;
    for (std::size_t k = 0; k < machine.Series.size(); ++k) {
      const std::size_t i = 2 * k + m;
      EXPECT_EQ(machine.Series[k].Uuid, uuids[i]) << i;
      // Its own phases: the level moves 10 us a series, so a part read in
      // another's place (75 series away) would be 0.75 ms off.
      EXPECT_NEAR(machine.Series[k].Phases.at(0).Median, (40000.0 + 60 * double(i)) / 6 / 1000, 0.5)
          << i;
    }
    ASSERT_EQ(machine.Changes.size(), 1U) << m;
    EXPECT_EQ(machine.Changes[0].Index, 100U) << m;
  }
}
