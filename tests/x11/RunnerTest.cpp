// kolmira-bench as scripts use it: its text and JSON reports on a private
// server, and its exit codes for a bad command line, no display and --help.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "harness/Program.h"
#include "harness/XServer.h"

namespace {

constexpr auto kRunnerWait = std::chrono::seconds(120);
constexpr std::int64_t kScoreNumerator = 91700000;

struct Finished {
  int Status = -1;
  std::string Stdout;
  std::string Stderr;
};

Finished RunRunner(const std::string& display, std::vector<std::string> arguments) {
  testx::Program runner(
      {.display = display, .arguments = std::move(arguments), .executable = KOLMIRA_BENCH_EXE});
  const auto status = runner.WaitExit(kRunnerWait);
  return {status.value_or(-1), runner.Stdout(), runner.Stderr()};
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A display nobody serves: no socket and no lock file for its number.
std::string UnusedDisplay() {
  for (int n = 900; n < 1000; ++n) {
    struct stat info {};
    const std::string number = std::to_string(n);
    if (stat(("/tmp/.X11-unix/X" + number).c_str(), &info) != 0 &&
        stat(("/tmp/.X" + number + "-lock").c_str(), &info) != 0) {
      return ":" + number;
    }
  }
  return ":999";
}

class RunnerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<testx::XServer>(false); }
  static void TearDownTestSuite() { server_.reset(); }
  static const std::string& Display() { return server_->Display(); }

 private:
  static inline std::unique_ptr<testx::XServer> server_;
};

TEST_F(RunnerTest, TextReportHasEveryRunAndASummary) {
  const Finished done = RunRunner(Display(), {"--runs", "3", "--warmup", "0"});
  ASSERT_EQ(done.Status, 0) << done.Stderr;
  EXPECT_NE(done.Stdout.find("on display " + Display() + ": 3 runs after 0 warm-up"),
            std::string::npos)
      << done.Stdout;
  // One row per run: its number, then its score in points.
  std::vector<int> numbers;
  std::istringstream lines(done.Stdout);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    int number = 0;
    long score = 0;
    std::string unit;
    if (fields >> number >> score >> unit && unit == "pts" && score > 0) {
      numbers.push_back(number);
    }
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3})) << done.Stdout;
  for (const char* summary : {"median", "score", "elapsed", "ellipses", "tour"}) {
    EXPECT_NE(done.Stdout.find(summary), std::string::npos) << summary << " in\n" << done.Stdout;
  }
}

TEST_F(RunnerTest, JsonReportsRunsWhoseFiguresAgree) {
  const Finished done = RunRunner(Display(), {"--runs", "2", "--json"});
  ASSERT_EQ(done.Status, 0) << done.Stderr;
  const auto report = nlohmann::json::parse(done.Stdout, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << "not JSON:\n" << done.Stdout;
  EXPECT_EQ(report.at("program"), "kolmira-bench");
  EXPECT_EQ(report.at("display"), Display());
  EXPECT_EQ(report.at("warmup_runs"), 1);
  const auto& runs = report.at("runs");
  ASSERT_EQ(runs.size(), 2U);
  const std::vector<std::string> phases{"preparation", "ellipses", "rectangles", "lines", "tour"};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    const auto& run = runs[i];
    EXPECT_EQ(run.at("run"), i + 1);
    const std::int64_t score = run.at("score");
    const std::int64_t ticks = run.at("elapsed_ticks_ms");
    const std::int64_t elapsedUs = run.at("elapsed_us");
    EXPECT_GT(score, 0);
    EXPECT_EQ(score, kScoreNumerator / std::max<std::int64_t>(ticks, 1));
    // Both clocks are read at the same two moments; milliseconds truncate.
    EXPECT_NEAR(static_cast<double>(ticks), elapsedUs / 1000.0, 1.5);
    std::int64_t sum = 0;
    for (const std::string& phase : phases) {
      const std::int64_t us = run.at("phases_us").at(phase);
      EXPECT_GE(us, 0) << phase;
      sum += us;
    }
    // The phases end where the score is computed, one empty round trip
    // before the end tick.
    EXPECT_LE(sum, elapsedUs);
    EXPECT_GE(sum, elapsedUs * 9 / 10) << "phases " << sum << " us of " << elapsedUs << " us";
  }
  const auto& summary = report.at("summary");
  for (const char* field : {"median", "min", "max", "spread", "spread_percent"}) {
    EXPECT_TRUE(summary.at("score").contains(field)) << field;
    EXPECT_TRUE(summary.at("elapsed_us").contains(field)) << field;
  }
  for (const std::string& phase : phases) EXPECT_TRUE(summary.at("phases_us").contains(phase));
}

TEST(RunnerCommandLineTest, BadArgumentsExitTwoWithOneLine) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--bogus"}, {"--runs", "0"}, {"--runs", "x"}}) {
    SCOPED_TRACE(arguments.back());
    // No server: the command line is refused before the display is opened.
    const Finished done = RunRunner(UnusedDisplay(), arguments);
    EXPECT_EQ(done.Status, 2) << done.Stderr;
    EXPECT_EQ(Lines(done.Stderr), 1U) << done.Stderr;
    EXPECT_EQ(done.Stdout, "");
  }
}

TEST(RunnerCommandLineTest, NoDisplayExitsOneNamingIt) {
  const std::string display = UnusedDisplay();
  const Finished done = RunRunner(display, {"--runs", "1"});
  EXPECT_EQ(done.Status, 1);
  EXPECT_EQ(Lines(done.Stderr), 1U) << done.Stderr;
  EXPECT_NE(done.Stderr.find('"' + display + '"'), std::string::npos) << done.Stderr;
}

TEST(RunnerCommandLineTest, HelpExitsZeroAndNamesTheOptions) {
  const Finished done = RunRunner(UnusedDisplay(), {"--help"});
  EXPECT_EQ(done.Status, 0) << done.Stderr;
  for (const char* option : {"--runs", "--warmup", "--json", "--keep-open"}) {
    EXPECT_NE(done.Stdout.find(option), std::string::npos) << option << " in\n" << done.Stdout;
  }
}

}  // namespace
