// The fleet views on a store of three machine keys under two labels: the
// labels side by side (their medians, the ratio and compare's verdict:
// faster, no difference, too few series), the machine keys one line each
// with their last step, the store's own fleet queries against the answers
// of the interface's plain ones, and the options that do not go together.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "FleetFixture.h"
#include "HistoryFixture.h"
#include "app/history/Fleet.h"
#include "app/history/HistoryCommand.h"
#include "app/history/HistoryReport.h"
#include "app/history/page/HistoryPage.h"
#include "app/history/page/PagePoints.h"
#include "app/history/store/sqlite/SqliteStore.h"
#include "app/result/SeriesJson.h"
#include "bench/Score.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;

struct TOutput {
  int Status = -1;
  std::string Out;
  std::string Err;
};

constexpr const char* kOld = "mesa 24.0";
constexpr const char* kNew = "mesa 24.1";

// Machine "one": 6 series of mesa 24.0 near 40 ms, then 6 of mesa 24.1
// near 37.6 ms (6 % faster), and one of 24.1 not valid at 80 ms. Machine
// "two": 22 of 24.0 near 30 ms (the newest 20 of them are pooled) and 6 of
// 24.1 near 30 ms; and one of another label.
// Machine "three": 2 of 24.0 and one never judged (which is pooled as a
// valid one is), and 1 of 24.1, too few for any test.
class HistoryFleet : public ::testing::Test {
 protected:
  void SetUp() override {
    History::TSqliteStore store(Path, History::TAccess::Append);
    int n = 0;
    const auto add = [&](const std::string& cpu, double ms, const char* label,
                         std::optional<bool> valid = true) {
      store.Append({HistoryTest::FleetSeries(cpu, ms, n++, valid), std::string(label)});
    };
    for (int i = 0; i < 6; ++i) add("CPU one", 40, kOld);
    for (int i = 0; i < 6; ++i) add("CPU one", 37.6, kNew);
    add("CPU one", 80, kNew, false);
    for (int i = 0; i < 22; ++i) add("CPU two", 30, kOld);
    for (int i = 0; i < 6; ++i) add("CPU two", 30, kNew);
    add("CPU two", 30, "other");
    for (int i = 0; i < 2; ++i) add("CPU three", 50, kOld);
    add("CPU three", 50, kOld, std::nullopt);
    add("CPU three", 45, kNew);
  }

  TOutput Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "history");
    arguments.insert(arguments.end(), {"--history", Path});
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int status = History::Run(static_cast<int>(argv.size()), argv.data(), out, err,
                                    [](std::ostream&, const json&) {});
    return {status, out.str(), err.str()};
  }

  // The JSON entry of the machine whose description names `cpu`.
  static const json& Machine(const json& document, const std::string& cpu) {
    for (const json& machine : document.at("machines"))
      if (machine.at("description").get<std::string>().rfind(cpu + " x8,", 0) == 0) return machine;
    throw std::runtime_error("no machine " + cpu);
  }

  HistoryTest::TempDir Dir;
  std::string Path = Dir.File("history.db");
};

double Score(double ms) { return Bench::kScoreNumerator / ms; }

TEST_F(HistoryFleet, ShowsEachMachineKeysLabelsSideBySideWithCompareVerdict) {
  const TOutput run = Run({"--label", kOld, "--label", kNew, "--json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json document = json::parse(run.Out);
  EXPECT_EQ(document.at("labels"), json({kOld, kNew}));
  ASSERT_EQ(document.at("machines").size(), 3U) << "the label \"other\" adds no machine";

  const struct {
    const char* Cpu;
    std::size_t OldSeries, NewSeries;
    double OldMs, NewMs;
    const char* Verdict;
    bool Significant;
  } cases[] = {
      // The series not valid is left out of 24.1; machine two's 24.0 is its
      // newest 20.
      {"CPU one", 6, 6, 40, 37.6, "faster", true},
      {"CPU two", 20, 6, 30, 30, "no significant difference", false},
      {"CPU three", 3, 1, 50, 45, "too few series", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Cpu);
    const json& machine = Machine(document, c.Cpu);
    const json& a = machine.at("labels")[0];
    const json& b = machine.at("labels")[1];
    EXPECT_EQ(a.at("series"), c.OldSeries);
    EXPECT_EQ(b.at("series"), c.NewSeries);
    EXPECT_NEAR(a.at("median_score").get<double>(), Score(c.OldMs), Score(c.OldMs) * 0.004);
    EXPECT_NEAR(b.at("median_score").get<double>(), Score(c.NewMs), Score(c.NewMs) * 0.004);
    const double low = b.at("interval").at("low");
    const double high = b.at("interval").at("high");
    EXPECT_LE(low, b.at("median_score").get<double>());
    EXPECT_GE(high, b.at("median_score").get<double>());
    EXPECT_LT(high - low, Score(c.NewMs) * 0.02);
    const json& versus = b.at("against_first");
    EXPECT_NEAR(versus.at("ratio").get<double>(), c.OldMs / c.NewMs, 0.005);
    EXPECT_EQ(versus.at("verdict"), c.Verdict);
    EXPECT_EQ(versus.at("significant"), c.Significant);
  }
  // A side of one series keeps that series' own interval.
  const History::TStoredSeries only =
      History::TSqliteStore(Path, History::TAccess::Read).Find("latest");
  const json& three = Machine(document, "CPU three").at("labels")[1];
  EXPECT_EQ(three.at("interval").at("low"), *only.Summary.IntervalLow);
  EXPECT_EQ(three.at("interval").at("high"), *only.Summary.IntervalHigh);

  const TOutput text = Run({"--label", kOld, "--label", kNew});
  ASSERT_EQ(text.Status, 0) << text.Err;
  EXPECT_THAT(text.Out, HasSubstr("3 machine keys under 2 labels"));
  EXPECT_THAT(text.Out, HasSubstr("A: mesa 24.0\n  B: mesa 24.1\n"));
  EXPECT_THAT(text.Out, HasSubstr("1.064  faster"));
  EXPECT_THAT(text.Out, HasSubstr("too few series"));
  EXPECT_THAT(text.Out, HasSubstr("CPU two x8, The X.Org Foundation 12101007, depth 24, Openbox"));
}

TEST_F(HistoryFleet, ListsEachMachineKeyOnceWithItsNewestAndItsLastStep) {
  const TOutput run = Run({"--by-machine", "--json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const json document = json::parse(run.Out);
  ASSERT_EQ(document.at("machines").size(), 3U);
  const json& one = Machine(document, "CPU one");
  EXPECT_EQ(one.at("series"), 13);
  EXPECT_EQ(one.at("newest").at("id"), 13) << "the newest, valid or not";
  // The step where 24.1 began, the invalid series not one of the points.
  ASSERT_TRUE(one.at("last_step").is_object()) << one.dump(2);
  EXPECT_EQ(one.at("last_step").at("series"), 7);
  EXPECT_EQ(one.at("last_step").at("series_since"), 7);
  EXPECT_NEAR(one.at("last_step").at("change_percent").get<double>(), 6.4, 0.3);
  EXPECT_EQ(Machine(document, "CPU two").at("series"), 29);
  EXPECT_TRUE(Machine(document, "CPU two").at("last_step").is_null());
  EXPECT_EQ(Machine(document, "CPU three").at("series"), 4);

  // A label narrows what is counted and which is the newest; the step is
  // still the key's.
  const json labelled = json::parse(Run({"--by-machine", "--label", kOld, "--json"}).Out);
  EXPECT_EQ(Machine(labelled, "CPU one").at("series"), 6);
  EXPECT_EQ(Machine(labelled, "CPU one").at("newest").at("id"), 6);
  EXPECT_EQ(Machine(labelled, "CPU one").at("last_step").at("series"), 7);

  const TOutput text = Run({"--by-machine"});
  ASSERT_EQ(text.Status, 0) << text.Err;
  EXPECT_THAT(text.Out, HasSubstr("3 machine keys in"));
  EXPECT_THAT(text.Out, HasSubstr("score +6."));
  EXPECT_THAT(text.Out, HasSubstr("from #7 (7 series)"));
  EXPECT_THAT(text.Out, HasSubstr("none found"));
}

TEST_F(HistoryFleet, TheStoresQueriesAnswerAsThePlainOnes) {
  History::TSqliteStore store(Path, History::TAccess::Read);
  const std::string two = *store.Find("20").Summary.MachineKey;
  const std::vector<History::TFilter> filters = {
      {},
      {.Label = std::string(kNew)},
      {.MachineKey = two, .Label = std::string(kOld)},
      {.Since = std::string("2026-12-18T00:10:00Z"),
       .Until = std::string("2026-12-18T00:30:00Z"),
       .Limit = 1},
      {.MachineKey = std::string("none such")},
  };
  HistoryTest::ExpectFleetQueriesAsPlain(store, filters);
  EXPECT_EQ(store.NewestScored({}, 20).size(), 6U + 6 + 20 + 4)
      << "one: 6 and 6 (the invalid one left out), two: its newest 20, three: 4 (one never "
         "judged)";
}

TEST_F(HistoryFleet, RefusesViewsThatDoNotGoTogether) {
  const std::vector<std::vector<std::string>> cases{
      {"--by-machine", "--label", kOld, "--label", kNew},
      {"--label", kOld, "--label", kNew, "--limit", "3"},
      {"--by-machine", "--limit", "3"},
  };
  for (const auto& arguments : cases) {
    const TOutput run = Run(arguments);
    EXPECT_EQ(run.Status, 2) << arguments[0] << " " << arguments[1];
    EXPECT_EQ(run.Out, "");
    EXPECT_THAT(run.Err, HasSubstr("(try --help)"));
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1);
  }
}

// An excluded series is left out of every step fit (the list's, the
// fleet's, the page's) and of the labels' pools; an inclusion brings it
// back.
TEST_F(HistoryFleet, ExcludedSeriesAreLeftOutOfEveryFitAndPool) {
  const auto steps = [this] {
    const json machines = json::parse(Run({"--by-machine", "--json"}).Out);
    std::vector<bool> found{!Machine(machines, "CPU one").at("last_step").is_null()};
    const json list = json::parse(Run({"--json"}).Out);
    for (const json& series : list.at("series"))
      if (series.at("id") == 7) found.push_back(!series.at("step").is_null());
    History::TSqliteStore store(Path, History::TAccess::Read);
    const std::string key = *History::GroupKey(store.Find("1").Summary);
    for (const History::TPageMachine& machine : History::PageInputOf(store, "now").Machines) {
      if (machine.Key != key) continue;
      std::vector<History::TPageValue> scores;
      for (const History::TPageSeries& series : machine.Series) scores.push_back(series.Score);
      found.push_back(!History::SeriesSteps(scores, machine.Series).empty());
    }
    return found;
  };
  const auto pooled = [this] {
    const json fleet = json::parse(Run({"--label", kOld, "--label", kNew, "--json"}).Out);
    return Machine(fleet, "CPU one").at("labels")[1].at("series").get<int>();
  };
  ASSERT_EQ(steps(), std::vector<bool>(3, true)) << "the list, the fleet, the page";
  ASSERT_EQ(pooled(), 6);
  for (int id = 7; id <= 13; ++id)
    ASSERT_EQ(Run({"exclude", std::to_string(id), "--reason", "a build of our own"}).Status, 0);
  EXPECT_EQ(steps(), std::vector<bool>(3, false));
  EXPECT_EQ(pooled(), 0);
  History::TSqliteStore store(Path, History::TAccess::Read);
  const History::TPageInput page = History::PageInputOf(store, "now");
  const std::string html = History::HistoryPageHtml(page);
  EXPECT_THAT(html, HasSubstr(" class=\"excluded\">"));
  EXPECT_THAT(html, HasSubstr("excluded: a build of our own"));
  for (int id = 7; id <= 13; ++id) ASSERT_EQ(Run({"include", std::to_string(id)}).Status, 0);
  EXPECT_EQ(steps(), std::vector<bool>(3, true));
}

}  // namespace
