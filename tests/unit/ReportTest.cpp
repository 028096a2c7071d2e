// kolmira-bench's report of an invalid series: the table marks the runs,
// the text says why before its last line, which is the median score alone,
// and the JSON carries the same verdict for the series and each run. And
// its report of a series' precision and noise, beside the window's score.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/result/SeriesJson.h"
#include "app/result/SeriesText.h"
#include "bench/Score.h"

namespace {

Model::TSeries InvalidSeries() {
  Model::TSeries report;
  report.Display = ":5";
  report.ValidityChecked = true;
  report.Runs.resize(2);
  report.Runs[0].Score = 1001;
  report.Runs[1].Score = 2000;
  report.Runs[1].InvalidReasons = {"1 X protocol error occurred"};
  report.InvalidReasons = {"X protocol errors occurred in run 2 (1 in all)"};
  return report;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Report, TextMarksInvalidRunsAndEndsWithTheMedianScore) {
  std::ostringstream out;
  Model::PrintText(out, InvalidSeries());
  const auto lines = LinesOf(out.str());
  ASSERT_GE(lines.size(), 2U);
  // The median of 1001 and 2000, truncated.
  EXPECT_EQ(lines.back(), "Kolmira score: 1500");
  EXPECT_EQ(lines[lines.size() - 2], "Not valid: X protocol errors occurred in run 2 (1 in all)");
  std::vector<std::string> marked;
  for (const std::string& line : lines) {
    if (line.find("pts") != std::string::npos && line.find("not valid") != std::string::npos) {
      marked.push_back(line.substr(0, 5));
    }
  }
  EXPECT_EQ(marked, std::vector<std::string>{"    2"}) << out.str();
}

TEST(Report, JsonCarriesTheVerdictForTheSeriesAndEachRun) {
  std::ostringstream out;
  Model::PrintJson(out, InvalidSeries());
  const auto json = nlohmann::json::parse(out.str());
  EXPECT_EQ(json.at("valid"), false);
  EXPECT_EQ(json.at("invalid_reasons").size(), 1U);
  EXPECT_EQ(json.at("runs").at(0).at("valid"), true);
  EXPECT_EQ(json.at("runs").at(0).at("invalid_reasons"), nlohmann::json::array());
  EXPECT_EQ(json.at("runs").at(1).at("valid"), false);
  EXPECT_EQ(json.at("runs").at(1).at("invalid_reasons").at(0), "1 X protocol error occurred");
  EXPECT_FALSE(json.contains("environment"));
}

// The header's text comes from outside (DISPLAY, the window manager's name
// on the X server, /proc): escape codes in it are shown, not obeyed, and a
// name that is not UTF-8 still gives a JSON report.
TEST(Report, HeaderShowsControlCharactersEscaped) {
  Model::TSeries report = InvalidSeries();
  report.Display = ":5\x1b[2J";
  report.Environment = Model::TEnvironment{};
  report.Environment->WindowManager = "\x1b]0;owned\x07Openbox\xff";
  report.Environment->CpuModel = "CPU\r\n";
  report.Environment->CpuCount = 0;
  std::ostringstream out;
  Model::PrintText(out, report);
  EXPECT_NE(out.str().find("on display :5\\x1b[2J: 2 runs"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("window manager  \\x1b]0;owned\\x07Openbox\\xff\n"), std::string::npos);
  EXPECT_NE(out.str().find("CPU             CPU\\r\\n x 0\n"), std::string::npos);
  for (const char control : {'\x1b', '\x07', '\r'})
    EXPECT_EQ(out.str().find(control), std::string::npos) << int(control);
  std::ostringstream json;
  Model::PrintJson(json, report);
  EXPECT_EQ(nlohmann::json::parse(json.str())["environment"]["window_manager"],
            "\x1b]0;owned\x07Openbox\xef\xbf\xbd");
}

// Two runs of 37 ticks, which the window scores alike, and one of 40; on
// the microsecond clock all three differ. The series ran out of time.
Model::TSeries SeriesOnTime() {
  Model::TSeries report;
  report.Display = ":5";
  report.ValidityChecked = true;
  for (const auto& [ticks, us] : {std::pair{37U, 37000}, {37U, 37400}, {40U, 40100}}) {
    Model::TRunRecord run;
    run.ElapsedTicks = ticks;
    run.ElapsedUs = us;
    run.Score = Bench::ScoreFor(ticks);
    report.Runs.push_back(run);
  }
  Model::TPrecision& precision = report.Precision.emplace();
  precision.GoalPercent = 1;
  precision.MaxSeconds = 60;
  precision.WarmupAutomatic = true;
  report.WarmupRuns = 2;
  precision.Runs = 3;
  precision.Seconds = 60.2;
  precision.Stop = Model::TStop::Time;
  precision.MedianUs = 37400;
  precision.IntervalUs = Model::TInterval{36652, 38148};
  precision.ReachedPercent = 2;
  Model::TNoise& noise = report.Noise.emplace();
  noise.LoadBefore = Model::TLoadAverage{1.5, 1, 0.5};
  noise.CpuCount = 16;
  noise.OthersPercent = 12.5;
  noise.ServerPid = 4242;
  noise.VariationPercent = 4.5;
  noise.TrendPercent = -1.25;
  noise.Warning = "noise limits the precision (...)";
  return report;
}

TEST(Report, TextGivesThePrecisionTheNoiseAndThePreciseScoreBeforeTheWindowsScore) {
  std::ostringstream out;
  Model::PrintText(out, SeriesOnTime());
  const std::string text = out.str();
  const auto lines = LinesOf(text);
  ASSERT_GE(lines.size(), 3U);
  EXPECT_EQ(lines.back(), "Kolmira score: 2478378") << "the window's score, unchanged";
  EXPECT_EQ(lines[lines.size() - 2], "Precise score: 2451872 (95 % interval 2403796 .. 2501910)");
  EXPECT_EQ(lines[lines.size() - 3], "Warning: noise limits the precision (...)");
  for (const char* part :
       {"3 runs after 2 warm-up (until the times settled)", "2478378 pts  2478378 pts",
        "2478378 pts  2451872 pts", "Precision: ±2.0 %", "36.652 .. 38.148 ms",
        "3 runs in 60.2 s, stopped on time (60 s): the goal of ±1.0 % was not reached",
        "load average    1.50 before, unknown after", "CPU governor    unknown",
        "12.5 % of the CPU time (2.0 of 16 CPUs busy), besides ours and the X server's (pid 4242)",
        "4.5 % run to run", "trend -1.2 %"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  }
}

TEST(Report, JsonGivesThePreciseScoresThePrecisionAndTheNoise) {
  std::ostringstream out;
  Model::PrintJson(out, SeriesOnTime());
  const auto json = nlohmann::json::parse(out.str());
  EXPECT_EQ(json.at("runs").at(0).at("score"), 2478378);
  EXPECT_EQ(json.at("runs").at(0).at("precise_score"), 2478378.378);
  EXPECT_EQ(json.at("runs").at(1).at("precise_score"), 2451871.658);
  EXPECT_DOUBLE_EQ(json.at("summary").at("precise_score").at("median"), 91700000000.0 / 37400);
  EXPECT_EQ(json.at("warmup_automatic"), true);
  EXPECT_EQ(json.at("warmup_runs"), 2);
  const auto& precision = json.at("precision");
  EXPECT_EQ(precision.at("stopped_on"), "time");
  EXPECT_EQ(precision.at("reached"), false);
  EXPECT_EQ(precision.at("goal_percent"), 1.0);
  EXPECT_EQ(precision.at("reached_percent"), 2.0);
  EXPECT_EQ(precision.at("runs"), 3);
  EXPECT_EQ(precision.at("interval_us").at("low"), 36652.0);
  EXPECT_DOUBLE_EQ(precision.at("precise_score_interval").at("high"), 91700000000.0 / 36652);
  const auto& noise = json.at("noise");
  EXPECT_EQ(noise.at("load_average_before").at("1m"), 1.5);
  EXPECT_TRUE(noise.at("load_average_after").is_null());
  EXPECT_EQ(noise.at("governor"), "unknown");
  EXPECT_EQ(noise.at("boost"), "unknown");
  EXPECT_EQ(noise.at("other_processes_cpu_percent"), 12.5);
  EXPECT_EQ(noise.at("x_server_pid"), 4242);
  EXPECT_EQ(noise.at("trend_percent"), -1.25);
  EXPECT_EQ(noise.at("warning"), "noise limits the precision (...)");
}

TEST(Report, WithoutASeriesControlThereIsNoPrecisionOrNoise) {
  std::ostringstream out;
  Model::PrintJson(out, InvalidSeries());
  const auto json = nlohmann::json::parse(out.str());
  for (const char* field : {"precision", "noise", "warmup_automatic"}) {
    EXPECT_FALSE(json.contains(field)) << field;
  }
}

}  // namespace
