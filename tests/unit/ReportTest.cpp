// kolmira-bench's report of an invalid series: the table marks the runs,
// the text says why before its last line, which is the median score alone,
// and the JSON carries the same verdict for the series and each run.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/Report.h"

namespace {

Runner::TReport InvalidSeries() {
  Runner::TReport report;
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
  Runner::PrintText(out, InvalidSeries());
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
  Runner::PrintJson(out, InvalidSeries());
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
  Runner::TReport report = InvalidSeries();
  report.Display = ":5\x1b[2J";
  report.Environment = Runner::TEnvironment{};
  report.Environment->WindowManager = "\x1b]0;owned\x07Openbox\xff";
  report.Environment->CpuModel = "CPU\r\n";
  std::ostringstream out;
  Runner::PrintText(out, report);
  EXPECT_NE(out.str().find("on display :5\\x1b[2J: 2 runs"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("window manager  \\x1b]0;owned\\x07Openbox\\xff\n"), std::string::npos);
  EXPECT_NE(out.str().find("CPU             CPU\\r\\n x 0\n"), std::string::npos);
  for (const char control : {'\x1b', '\x07', '\r'})
    EXPECT_EQ(out.str().find(control), std::string::npos) << int(control);
  std::ostringstream json;
  Runner::PrintJson(json, report);
  EXPECT_EQ(nlohmann::json::parse(json.str())["environment"]["window_manager"],
            "\x1b]0;owned\x07Openbox\xef\xbf\xbd");
}

}  // namespace
