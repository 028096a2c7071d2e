// `history check` as a nightly gate: which series it judges, against which
// level, and what it says, on stores of the test's own whose series are
// appended in the order the test gives (so their ids follow it).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HistoryFixture.h"
#include "app/history/HistoryReport.h"
#include "app/history/store/MachineKey.h"
#include "app/history/store/sqlite/SqliteStore.h"
#include "app/result/ThisMachine.h"

namespace {

using HistoryTest::Output;
using nlohmann::json;
using ::testing::HasSubstr;

// A valid series of `runs` runs near `us` microseconds (2 % noise from
// `seed`), taken on night `night`, on `machine` (its CPU, count and memory).
json Night(int night, double us, std::uint32_t seed, const Model::TEnvironment& machine,
           bool valid = true) {
  char time[32];
  std::snprintf(time, sizeof time, "2026-%02d-%02dT02:00:00Z", 1 + night / 28, 1 + night % 28);
  Model::TSeries report = HistoryTest::NoisyReport(time, us, seed, 20, "-");
  if (!valid) report.InvalidReasons = {"the window was covered"};
  report.Environment->CpuModel = machine.CpuModel;
  report.Environment->CpuCount = machine.CpuCount;
  report.Environment->MemoryMib = machine.MemoryMib;
  return HistoryTest::ResultOf(report);
}

Model::TEnvironment OtherMachine() {
  return {.CpuModel = "Other CPU", .CpuCount = 4, .MemoryMib = 8000};
}

class HistoryCheck : public ::testing::Test {
 protected:
  Output Run(const std::vector<std::string>& arguments) {
    return HistoryTest::RunHistory(arguments, Store);
  }
  // Appends each result in turn and gives the id of the last.
  std::int64_t Append(const std::vector<json>& results) {
    History::TSqliteStore store(Store, History::TAccess::Append);
    std::int64_t id = 0;
    for (const json& result : results) id = store.Append({result}).Id;
    return id;
  }
  json CheckJson(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> all{"check", "--json"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const Output checked = Run(all);
    EXPECT_TRUE(checked.Status == 0 || checked.Status == 4 || checked.Status == 5) << checked.Err;
    json document = json::parse(checked.Out);
    EXPECT_EQ(document.at("exit"), checked.Status);
    return document;
  }

  Model::TEnvironment Here = Model::ThisMachine();
  HistoryTest::TempDir Dir;
  std::string Store = Dir.File("history.db");
};

// The verdicts, each on a history of its own; the series judged is named
// by --key (the machine's newest) and is the last appended.
TEST_F(HistoryCheck, GatesASeriesOnTheLevelOfItsMachine) {
  struct Case {
    const char* Name;
    std::vector<double> Us;  // the series in the order stored, the judged one last
    bool LastValid;
    int Status;
    const char* Verdict;
  };
  const std::vector<Case> cases{
      {"no change", {40000, 40400, 39600, 40200, 39800, 40100}, true, 0, "passed"},
      {"regression", {40000, 40400, 39600, 40200, 39800, 44000}, true, 5, "regression"},
      {"within threshold", {40000, 40400, 39600, 40200, 39800, 41000}, true, 0, "passed"},
      {"faster", {40000, 40400, 39600, 40200, 39800, 36000}, true, 0, "passed"},
      {"not valid", {40000, 40400, 39600, 40200, 39800, 40000}, false, 4, "not valid"},
      {"too little history", {40000, 40400, 44000}, true, 0, "too little history"},
      // A machine whose series drift by 10 % between them: a new series
      // within that drift is one more of them, one far beyond it is not.
      {"within the drift", {40000, 44000, 38000, 42000, 39000, 44500}, true, 0, "passed"},
      {"beyond the drift", {40000, 44000, 38000, 42000, 39000, 60000}, true, 5, "regression"},
      // A slower level that nobody accepted is still a regression, however
      // many series it has: the gate does not heal by itself.
      {"slower level not accepted",
       {30000, 30300, 29700, 30100, 29900, 30200, 40000, 40400, 39600, 40200, 40000},
       true,
       5,
       "regression"},
      // A faster level joins the level: nothing to decide.
      {"faster level",
       {40000, 40400, 39600, 40200, 39800, 30000, 30300, 29700, 30100, 29900},
       true,
       0,
       "passed"},
  };
  const std::string key = History::MachineKey(Night(0, 1, 1, OtherMachine())).value();
  for (const Case& c : cases) {
    HistoryTest::TempDir dir;
    Store = dir.File("history.db");
    std::vector<json> results;
    for (std::size_t i = 0; i < c.Us.size(); ++i) {
      const bool valid = i + 1 < c.Us.size() || c.LastValid;
      results.push_back(Night(int(i), c.Us[i], std::uint32_t(i + 7), OtherMachine(), valid));
    }
    Append(results);
    // A third machine's slow series, stored after, is not judged.
    Append({Night(40, 90000, 99, {.CpuModel = "Third CPU", .CpuCount = 2, .MemoryMib = 4000})});
    const Output text = Run({"check", "--key", key});
    EXPECT_EQ(text.Status, c.Status) << c.Name << "\n" << text.Out << text.Err;
    EXPECT_THAT(text.Out, HasSubstr(std::string("check: ") + c.Verdict)) << c.Name;
    EXPECT_EQ(text.Out.rfind("kolmira-bench history check: #" + std::to_string(c.Us.size()), 0), 0U)
        << c.Name << "\n"
        << text.Out;
    EXPECT_THAT(text.Out, ::testing::Not(HasSubstr("kolmira-bench compare"))) << c.Name;
    const json document = CheckJson({"--key", key});
    EXPECT_EQ(document.at("verdict"), c.Verdict) << c.Name;
    EXPECT_EQ(document.at("series").at("id"), c.Us.size()) << c.Name;
  }
}

// Nightly: six normal nights, then a real slowdown of 36 %. Every check
// from the first slow night on fails, naming where the slowdown began,
// until someone accepts the new level; then it passes.
TEST_F(HistoryCheck, ARegressionFailsEveryNightUntilItsLevelIsAccepted) {
  for (int night = 0; night < 6; ++night)
    Append({Night(night, 40000 * (1 + 0.004 * (night % 3)), std::uint32_t(night), Here)});
  std::int64_t firstSlow = 0;
  for (int night = 6; night < 12; ++night) {
    const std::int64_t id = Append({Night(night, 54400, std::uint32_t(night), Here)});
    if (firstSlow == 0) firstSlow = id;
    const Output checked = Run({"check"});
    EXPECT_EQ(checked.Status, 5) << "night " << night << "\n" << checked.Out << checked.Err;
    EXPECT_THAT(checked.Out, HasSubstr("slower since #" + std::to_string(firstSlow)));
    EXPECT_THAT(checked.Out, HasSubstr("history accept " + std::to_string(firstSlow)));
  }
  // The page lists the regression where it began, until it is accepted.
  const auto page = [&] {
    History::TSqliteStore store(Store, History::TAccess::Read);
    return History::PageInputOf(store, "now", {});
  };
  const History::TPageInput open = page();
  ASSERT_EQ(open.OpenRegressions.size(), 1U);
  EXPECT_EQ(open.OpenRegressions[0].SeriesId, firstSlow);
  EXPECT_TRUE(open.AcceptedLevels.empty());
  const Output accepted =
      Run({"accept", std::to_string(firstSlow), "--reason", "the new compiler is slower"});
  ASSERT_EQ(accepted.Status, 0) << accepted.Err;
  const json document = CheckJson();
  EXPECT_EQ(document.at("exit"), 0);
  EXPECT_EQ(document.at("baseline").at("accepted").at("series"), firstSlow);
  EXPECT_EQ(document.at("baseline").at("accepted").at("reason"), "the new compiler is slower");
  EXPECT_THAT(Run({"check"}).Out, HasSubstr("the new compiler is slower"));
  const History::TPageInput decided = page();
  EXPECT_TRUE(decided.OpenRegressions.empty());
  ASSERT_EQ(decided.AcceptedLevels.size(), 1U);
  EXPECT_EQ(decided.AcceptedLevels[0].SeriesId, firstSlow);
}

// On a shared store another machine's series, stored between two checks
// or after, change neither which series is judged nor its verdict; a
// series dated in the future is judged when it is the last this machine
// stored, and only then.
TEST_F(HistoryCheck, OnlyThisMachinesLastStoredSeriesIsJudged) {
  json future = Night(0, 40000, 1, Here);
  future["environment"]["time_utc"] = "2031-01-01T00:00:00Z";
  Append({future});
  for (int night = 1; night < 6; ++night) Append({Night(night, 40000, std::uint32_t(night), Here)});
  const std::int64_t slow = Append({Night(6, 46000, 6, Here)});
  const json before = CheckJson();
  EXPECT_EQ(before.at("series").at("id"), slow);
  EXPECT_EQ(before.at("exit"), 5);
  Append({Night(7, 40000, 7, OtherMachine()), Night(8, 40000, 8, OtherMachine()),
          Night(9, 40000, 9, OtherMachine())});
  const json after = CheckJson();
  EXPECT_EQ(after.at("series").at("id"), slow);
  EXPECT_EQ(after.at("exit"), 5);
  EXPECT_EQ(after.at("baseline"), before.at("baseline"));
}

// One machine measured at depth 24 and at depth 16, night by night in
// turn: two setups, each judged against its own series only.
TEST_F(HistoryCheck, DepthsAreSetupsOfOneMachineEachWithItsOwnLevel) {
  std::vector<std::int64_t> depth16;
  for (int night = 0; night < 10; ++night) {
    const bool sixteen = night % 2 == 1;
    json result = Night(night, sixteen ? 30000 : 40000, std::uint32_t(night), Here);
    if (sixteen) result["environment"]["screen"]["depth"] = 16;
    const std::int64_t id = Append({result});
    if (sixteen) depth16.push_back(id);
  }
  const json document = CheckJson();
  EXPECT_EQ(document.at("series").at("id"), depth16.back());
  EXPECT_EQ(document.at("exit"), 0);
  std::vector<std::int64_t> level = document.at("baseline").at("level");
  EXPECT_EQ(level, std::vector<std::int64_t>(depth16.begin(), depth16.end() - 1));
  EXPECT_EQ(History::MachineKey(Night(0, 1, 1, Here)), document.at("series").at("machine_key"));
}

// A new X server release that slows the drawing is the regression itself,
// judged against the level before it, and named in the verdict.
TEST_F(HistoryCheck, AServerReleaseThatSlowsTheDrawingIsARegressionNamedAsSuch) {
  for (int night = 0; night < 6; ++night) Append({Night(night, 40000, std::uint32_t(night), Here)});
  std::vector<json> upgrade;
  for (int night = 6; night < 8; ++night) {
    upgrade.push_back(Night(night, 48000, std::uint32_t(night), Here));
    upgrade.back()["environment"]["x_server"]["release"] = 12101008;
  }
  const std::int64_t upgraded = Append({upgrade[0]});
  Append({upgrade[1]});
  const Output checked = Run({"check"});
  EXPECT_EQ(checked.Status, 5) << checked.Out << checked.Err;
  EXPECT_THAT(checked.Out, HasSubstr("the X server release changed from 21.1.7 to 21.1.8 at #" +
                                     std::to_string(upgraded)));
  EXPECT_THAT(checked.Out, HasSubstr("phases that moved:"));
  const json document = CheckJson();
  const json& versions = document.at("explanation").at("versions");
  ASSERT_EQ(versions.size(), 1U) << versions.dump();
  EXPECT_EQ(versions[0].at("series"), upgraded);
  // The list names it at the series where it happened, and only there.
  const json list = json::parse(Run({"--json"}).Out);
  for (const json& series : list.at("series")) {
    const json expected =
        series.at("id") == upgraded ? json("X server release 21.1.7 -> 21.1.8") : json(nullptr);
    EXPECT_EQ(series.at("version_change"), expected) << series.at("id");
  }
  EXPECT_THAT(Run({}).Out, HasSubstr("X server release 21.1.7 -> 21.1.8"));
}

// A series taken while the machine was busy: the verdict says so; once
// excluded it leaves the level, and the next check is judged without it.
TEST_F(HistoryCheck, ABusyMachineIsNamedAndAnExcludedSeriesLeavesTheLevel) {
  for (int night = 0; night < 6; ++night) Append({Night(night, 40000, std::uint32_t(night), Here)});
  json busy = Night(6, 52000, 6, Here);
  busy["noise"]["load_average_before"]["1m"] = 4.0 * double(Here.CpuCount.value_or(1));
  const std::int64_t busyId = Append({busy});
  const Output checked = Run({"check"});
  EXPECT_EQ(checked.Status, 5);
  EXPECT_THAT(checked.Out, HasSubstr("the machine is the likely cause"));
  const Output excluded =
      Run({"exclude", std::to_string(busyId), "--reason", "a kernel build ran meanwhile"});
  ASSERT_EQ(excluded.Status, 0) << excluded.Err;
  Append({Night(7, 40100, 7, Here)});
  const json document = CheckJson();
  EXPECT_EQ(document.at("exit"), 0);
  EXPECT_EQ(document.at("baseline").at("excluded"), 1);
  const std::vector<std::int64_t> level = document.at("baseline").at("level");
  EXPECT_EQ(std::count(level.begin(), level.end(), busyId), 0);
}

TEST_F(HistoryCheck, SaysWhichMachineHasNoSeries) {
  History::TSqliteStore(Store, History::TAccess::Append);
  const Output empty = Run({"check"});
  EXPECT_EQ(empty.Status, 1);
  EXPECT_THAT(empty.Err,
              HasSubstr("has no series of this machine (machine key " + History::MachineKey(Here)));
  const Output other = Run({"check", "--key", "0badc0de"});
  EXPECT_EQ(other.Status, 1);
  EXPECT_THAT(other.Err, HasSubstr("has no series of machine key 0badc0de"));
}

}  // namespace
