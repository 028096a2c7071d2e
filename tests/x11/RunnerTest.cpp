// kolmira-bench as scripts use it: its text and JSON reports on a private
// server, what they say it ran on, whether they call a run valid, and its
// exit status for each way it can end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "harness/Program.h"
#include "harness/Spawn.h"
#include "harness/XClient.h"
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

// The runner's own lines on standard error (the sanitizer build adds a
// report of its own at exit).
std::size_t RunnerLines(const std::string& text) {
  std::size_t lines = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines += line.rfind("kolmira-bench: ", 0) == 0;
  return lines;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

nlohmann::json ParseJson(const std::string& text) {
  auto json = nlohmann::json::parse(text, nullptr, false);
  EXPECT_FALSE(json.is_discarded()) << "not JSON:\n" << text;
  return json;
}

// A runner left running, for tests that do something to it midway.
std::unique_ptr<testx::Program> StartRunner(const std::string& display,
                                            std::vector<std::string> arguments) {
  return std::make_unique<testx::Program>(testx::Program::Options{
      .display = display, .arguments = std::move(arguments), .executable = KOLMIRA_BENCH_EXE});
}

// The runner's main window once it is on the screen: its runs have begun.
testx::Xid RunnerWindow(const testx::XClient& client, testx::Program& runner) {
  // Start-up under the sanitizers on a loaded machine takes seconds.
  const auto window = client.WaitForWindow({.pid = runner.Pid()}, std::chrono::seconds(30));
  EXPECT_TRUE(window.has_value()) << "the runner's window never came up\n" << runner.Stderr();
  return window.value_or(0);
}

// What a series that goes on for minutes looks like; the tests end it.
const std::vector<std::string> kLongSeries{"--runs", "100000", "--warmup", "0"};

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

// One private server for a suite, with openbox or none.
template <bool WithWindowManager>
class RunnerServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = std::make_unique<testx::XServer>(WithWindowManager); }
  static void TearDownTestSuite() { server_.reset(); }
  static const std::string& Display() { return server_->Display(); }
  static pid_t ServerPid() { return server_->ServerPid(); }

 private:
  static inline std::unique_ptr<testx::XServer> server_;
};

using RunnerTest = RunnerServerTest<false>;

TEST_F(RunnerTest, TextReportHasAHeaderEveryRunASummaryAndTheScoreLast) {
  const Finished done = RunRunner(Display(), {"--runs", "3", "--warmup", "0"});
  ASSERT_EQ(done.Status, 0) << done.Stderr;
  EXPECT_TRUE(Contains(done.Stdout, "kolmira-bench " KOLMIRA_VERSION " on display " + Display() +
                                        ": 3 runs after 0 warm-up"))
      << done.Stdout;
  for (const char* header :
       {"X server", "screen", "window manager  none", "font", "ppi", "CPU", "kernel", "time"}) {
    EXPECT_TRUE(Contains(done.Stdout, header)) << header << " in\n" << done.Stdout;
  }
  // One row per run: its number, then its score in points.
  std::vector<int> numbers;
  std::vector<long> scores;
  std::istringstream lines(done.Stdout);
  std::string last;
  for (std::string line; std::getline(lines, line); last = line) {
    std::istringstream fields(line);
    int number = 0;
    long score = 0;
    std::string unit;
    if (fields >> number >> score >> unit && unit == "pts" && score > 0) {
      numbers.push_back(number);
      scores.push_back(score);
      EXPECT_FALSE(Contains(line, "not valid")) << line;
    }
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3})) << done.Stdout;
  for (const char* summary : {"median", "score", "elapsed", "ellipses", "tour"}) {
    EXPECT_TRUE(Contains(done.Stdout, summary)) << summary << " in\n" << done.Stdout;
  }
  std::sort(scores.begin(), scores.end());
  ASSERT_EQ(scores.size(), 3U);
  EXPECT_EQ(last, "Kolmira score: " + std::to_string(scores[1]));
  EXPECT_FALSE(Contains(done.Stdout, "Not valid")) << done.Stdout;
  for (const char* part :
       {"\nPrecision: ±", "3 runs in ", "the runs asked for (--runs)", "\nNoise:\n", "load average",
        "CPU governor", "boost", "other processes", "run to run", "\nPrecise score: "}) {
    EXPECT_TRUE(Contains(done.Stdout, part)) << part << " in\n" << done.Stdout;
  }
}

// The counts are decimal, with leading zeros: "010" is ten runs, not eight.
TEST_F(RunnerTest, JsonReportsValidRunsWhoseFiguresAgree) {
  const Finished done = RunRunner(Display(), {"--runs", "010", "--warmup", "01", "--json"});
  ASSERT_EQ(done.Status, 0) << done.Stderr;
  EXPECT_EQ(RunnerLines(done.Stderr), 0U) << done.Stderr;
  const auto report = ParseJson(done.Stdout);
  EXPECT_EQ(report.at("program"), "kolmira-bench");
  EXPECT_EQ(report.at("version"), KOLMIRA_VERSION);
  EXPECT_EQ(report.at("display"), Display());
  EXPECT_EQ(report.at("warmup_runs"), 1);
  EXPECT_EQ(report.at("valid"), true);
  EXPECT_EQ(report.at("invalid_reasons"), nlohmann::json::array());
  const auto& runs = report.at("runs");
  ASSERT_EQ(runs.size(), 10U);
  const std::vector<std::string> phases{"preparation", "ellipses", "rectangles", "lines", "tour"};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    const auto& run = runs[i];
    EXPECT_EQ(run.at("run"), i + 1);
    EXPECT_EQ(run.at("valid"), true);
    EXPECT_EQ(run.at("invalid_reasons"), nlohmann::json::array());
    const std::int64_t score = run.at("score");
    const std::int64_t ticks = run.at("elapsed_ticks_ms");
    const std::int64_t elapsedUs = run.at("elapsed_us");
    EXPECT_GT(score, 0);
    EXPECT_EQ(score, kScoreNumerator / std::max<std::int64_t>(ticks, 1));
    EXPECT_NEAR(run.at("precise_score").get<double>(),
                kScoreNumerator * 1000.0 / static_cast<double>(elapsedUs), 0.001);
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
    EXPECT_TRUE(summary.at("precise_score").contains(field)) << field;
    EXPECT_TRUE(summary.at("elapsed_us").contains(field)) << field;
  }
  for (const std::string& phase : phases) EXPECT_TRUE(summary.at("phases_us").contains(phase));
  EXPECT_EQ(report.at("warmup_automatic"), false);
  const auto& precision = report.at("precision");
  SCOPED_TRACE(precision.dump(2));
  EXPECT_EQ(precision.at("stopped_on"), "runs");
  EXPECT_EQ(precision.at("runs"), 10);
  EXPECT_TRUE(precision.at("goal_percent").is_null());
  EXPECT_EQ(precision.at("reached"), true);
  const double median = summary.at("elapsed_us").at("median");
  EXPECT_EQ(precision.at("median_elapsed_us"), median);
  EXPECT_LE(precision.at("interval_us").at("low").get<double>(), median);
  EXPECT_GE(precision.at("interval_us").at("high").get<double>(), median);
  EXPECT_GT(precision.at("reached_percent").get<double>(), 0);
  const auto& noise = report.at("noise");
  SCOPED_TRACE(noise.dump(2));
  EXPECT_EQ(noise.at("x_server_pid"), ServerPid()) << "from the connection's peer";
  EXPECT_TRUE(noise.at("load_average_before").contains("1m"));
  EXPECT_TRUE(noise.at("other_processes_cpu_percent").is_number());
  EXPECT_GT(noise.at("variation_percent").get<double>(), 0);
  EXPECT_TRUE(noise.at("trend_percent").is_number());
  for (const char* setting : {"governor", "boost"}) {
    EXPECT_FALSE(noise.at(setting).get<std::string>().empty()) << setting;
  }
}

// The server drew the shapes: the drawing phases hold about half of its
// time in the runs, and a far smaller part of this program's, which goes
// mostly to the tour; time read from another process, or put in other
// phases, shows other shares. CPU time is work done, so a busy machine
// leaves these shares as they are while it stretches each phase's wall
// time; summed over the drawing phases and the runs, the tick a reading
// may lag moves little of them.
void ExpectTheServerDrew(const nlohmann::json& report) {
  std::int64_t serverDrawing = 0, server = 0, clientDrawing = 0, client = 0;
  for (const auto& run : report.at("runs")) {
    server += run.at("cpu_us").at("x_server").get<std::int64_t>();
    client += run.at("cpu_us").at("client").get<std::int64_t>();
    for (const char* drawing : {"ellipses", "rectangles", "lines"}) {
      serverDrawing += run.at("phases_cpu_us").at(drawing).at("x_server").get<std::int64_t>();
      clientDrawing += run.at("phases_cpu_us").at(drawing).at("client").get<std::int64_t>();
    }
  }
  ASSERT_GT(server, 0);
  ASSERT_GT(client, 0);
  const double serverShare = static_cast<double>(serverDrawing) / static_cast<double>(server);
  const double clientShare = static_cast<double>(clientDrawing) / static_cast<double>(client);
  EXPECT_GT(serverShare, 0.25) << "of the server's time in the drawing phases";
  // The margin is small: under the sanitizers the client's own drawing
  // calls cost it more, and its share rises to within a fifth of the
  // server's; read from one process, the two shares are equal.
  EXPECT_GT(serverShare, 1.1 * clientShare) << "of the server's time, against the client's";
}

// Whose CPU time each run and phase was, on a local server: the X server's
// process is known from the socket, so its time is. Xvfb runs one thread,
// so its CPU time in an interval is at most the wall time, within what the
// readings allow. The server has answered the boundary's round trip when it
// is read, but on a loaded machine it may be preempted before it is back to
// waiting and finish that work in the next interval; under a manager it may
// be serving the manager at a boundary, and a running process's time is
// only brought up to date at the scheduler's tick (4 ms at 250 Hz, 10 ms at
// 100 Hz). So one interval may hold up to a tick of the one before: 10 ms.
// `managed`: openbox runs and must be known.
void ExpectKnownSplit(const nlohmann::json& report, bool managed) {
  const std::vector<std::string> phases{"preparation", "ellipses", "rectangles", "lines", "tour"};
  const std::int64_t kReadingSlackUs = 10'000;
  for (const auto& run : report.at("runs")) {
    SCOPED_TRACE("run " + run.at("run").dump());
    const auto expect = [&](const nlohmann::json& split, std::int64_t wallUs) {
      SCOPED_TRACE(split.dump());
      ASSERT_TRUE(split.at("client").is_number_integer());
      ASSERT_TRUE(split.at("x_server").is_number_integer());
      ASSERT_TRUE(split.at("left").is_number_integer());
      EXPECT_GE(split.at("client").get<std::int64_t>(), 0);
      EXPECT_GE(split.at("x_server").get<std::int64_t>(), 0);
      EXPECT_LE(split.at("x_server").get<std::int64_t>(), wallUs + kReadingSlackUs);
      if (managed) {
        ASSERT_TRUE(split.at("window_manager").is_number_integer());
        EXPECT_GE(split.at("window_manager").get<std::int64_t>(), 0);
      } else {
        EXPECT_TRUE(split.at("window_manager").is_null()) << "none runs";
      }
      const std::int64_t parts = split.at("client").get<std::int64_t>() +
                                 split.at("x_server").get<std::int64_t>() +
                                 (managed ? split.at("window_manager").get<std::int64_t>() : 0) +
                                 split.at("left").get<std::int64_t>();
      EXPECT_EQ(parts, wallUs) << "the parts and what is left make the wall time";
    };
    expect(run.at("cpu_us"), run.at("elapsed_us"));
    for (const std::string& phase : phases)
      expect(run.at("phases_cpu_us").at(phase), run.at("phases_us").at(phase));
  }
  ExpectTheServerDrew(report);
  EXPECT_GT(
      report.at("summary").at("phases_rates").at("rectangles").at("pixels_per_s").get<double>(), 0);
}

TEST_F(RunnerTest, JsonSplitsEachRunsTimeByProcess) {
  const Finished done = RunRunner(Display(), {"--runs", "3", "--warmup", "0", "--json"});
  ASSERT_EQ(done.Status, 0) << done.Stderr;
  ExpectKnownSplit(ParseJson(done.Stdout), false);
}

// Whether the runner found other processes busy enough to disturb its runs
// (the noise check's own threshold, kNoisyOthersPercent).
bool MeasuredOnABusyMachine(const nlohmann::json& report) {
  const auto& others = report.at("noise").at("other_processes_cpu_percent");
  return !others.is_null() && others.get<double>() >= 5;
}

// Without --runs the series goes on to a precision: a loose one is reached
// at the minimum of runs, after an automatic warm-up; one out of reach ends
// on time, which is no failure but is said plainly.
TEST_F(RunnerTest, APrecisionEndsTheSeriesOrTheTimeDoes) {
  const Finished loose = RunRunner(Display(), {"--precision", "50", "--json"});
  ASSERT_EQ(loose.Status, 0) << loose.Stderr;
  const auto report = ParseJson(loose.Stdout);
  const auto& reached = report.at("precision");
  SCOPED_TRACE(reached.dump(2));
  EXPECT_EQ(report.at("warmup_automatic"), true);
  EXPECT_GE(report.at("warmup_runs").get<int>(), 2);
  EXPECT_LE(report.at("warmup_runs").get<int>(), 10);
  EXPECT_EQ(reached.at("goal_percent"), 50.0);
  EXPECT_GE(report.at("runs").size(), 20U) << "the fewest a series on precision has";
  if (!MeasuredOnABusyMachine(report)) {
    EXPECT_EQ(reached.at("stopped_on"), "precision");
    EXPECT_EQ(report.at("runs").size(), 20U) << "a loose goal is met at the fewest runs";
  }
  // Beside other work the runs' times can spread past even a loose goal
  // (+-143 % after a minute under load 100 on 15 CPUs): the series may then
  // go on to the time limit, but it stops on precision exactly when the
  // interval it reports is within the goal.
  const bool met = reached.at("reached_percent").get<double>() <= 50;
  EXPECT_EQ(reached.at("reached"), met);
  EXPECT_EQ(reached.at("stopped_on"), met ? "precision" : "time");
  if (!met) {
    EXPECT_GE(reached.at("seconds").get<double>(), reached.at("max_time_s").get<double>());
  }

  const auto started = std::chrono::steady_clock::now();
  const Finished tight =
      RunRunner(Display(), {"--precision", "0.001", "--max-time", "1", "--json"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(tight.Status, 0) << tight.Stderr;
  EXPECT_EQ(RunnerLines(tight.Stderr), 0U) << tight.Stderr;
  const auto onTime = ParseJson(tight.Stdout);
  const auto& precision = onTime.at("precision");
  SCOPED_TRACE(precision.dump(2));
  EXPECT_EQ(precision.at("stopped_on"), "time");
  EXPECT_EQ(precision.at("reached"), false);
  EXPECT_GE(precision.at("seconds").get<double>(), 1);
  EXPECT_GE(precision.at("runs").get<int>(), 20);
  EXPECT_LT(precision.at("seconds").get<double>(), seconds);
  // The remedy for a series that stopped on time: more time, or, when its
  // runs drifted, series taken in turn.
  const std::string warning = onTime.at("noise").at("warning");
  EXPECT_TRUE(Contains(warning, "allow more time (--max-time)") ||
              Contains(warning, "compare several series a side, taken in turn"))
      << warning;
}

TEST_F(RunnerTest, JsonNamesWhatTheRunsWereMeasuredOn) {
  const std::time_t before = std::time(nullptr);
  const Finished done = RunRunner(Display(), {"--runs", "1", "--warmup", "0", "--json"});
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(done.Status, 0) << done.Stderr;
  const auto environment = ParseJson(done.Stdout).at("environment");
  SCOPED_TRACE(environment.dump(2));
  EXPECT_FALSE(environment.at("x_server").at("vendor").get<std::string>().empty());
  EXPECT_GT(environment.at("x_server").at("release").get<int>(), 0);
  testx::XClient client(Display());
  const auto& screen = environment.at("screen");
  const testx::Box root = client.ClientGeometry(client.Root());
  EXPECT_EQ(screen.at("width"), root.width);
  EXPECT_EQ(screen.at("height"), root.height);
  EXPECT_EQ(screen.at("depth"), 24);
  EXPECT_TRUE(environment.at("window_manager").is_null());
  EXPECT_EQ(environment.at("pixels_per_inch"), 96);
  EXPECT_FALSE(environment.at("font").at("family").get<std::string>().empty());
  EXPECT_TRUE(
      std::filesystem::is_regular_file(environment.at("font").at("file").get<std::string>()));
  EXPECT_FALSE(environment.at("cpu").at("model").get<std::string>().empty());
  EXPECT_GE(environment.at("cpu").at("count").get<int>(), 1);
  EXPECT_EQ(environment.at("kernel").get<std::string>().rfind("Linux ", 0), 0U);
  std::tm utc{};
  const std::string time = environment.at("time_utc");
  const char* end = strptime(time.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
  ASSERT_TRUE(end != nullptr && *end == '\0') << time;
  EXPECT_GE(timegm(&utc), before);
  EXPECT_LE(timegm(&utc), after);
}

// A window another client covers draws less: the runs that start so are
// not valid, and the runner says why, once per reason, and exits 4.
TEST_F(RunnerTest, ARunStartingUnderAnotherWindowIsNotValid) {
  // A series bounded by time, not by a number of runs: on a loaded machine
  // 20 runs could all end before the covering window is made.
  auto runner =
      StartRunner(Display(), {"--precision", "0.01", "--max-time", "4", "--warmup", "0", "--json"});
  testx::XClient client(Display());
  const testx::Xid window = RunnerWindow(client, *runner);
  // The runner raises its window after the map the wait above sees: a
  // window made before that is covered by it. A run hides the button while
  // it draws, so once it is hidden the raise is done.
  const std::vector<testx::Xid> children = client.Children(window);
  ASSERT_EQ(children.size(), 1U) << "the button is the window's one child";
  ASSERT_TRUE(testx::WaitUntil([&] { return !client.Viewable(children[0]); }, kRunnerWait))
      << runner->Stderr();
  // Over every place the tour takes the window to.
  client.CreateWindow({100, 100, 50, 50}, {255, 0, 255}, true);
  client.Sync();
  ASSERT_EQ(runner->WaitExit(kRunnerWait), 4) << runner->Stderr();
  const auto report = ParseJson(runner->Stdout());
  EXPECT_EQ(report.at("valid"), false);
  const auto& reasons = report.at("invalid_reasons");
  ASSERT_FALSE(reasons.empty());
  EXPECT_TRUE(Contains(reasons.dump(), "not fully visible")) << reasons.dump();
  const auto& last = report.at("runs").back();
  EXPECT_EQ(last.at("valid"), false);
  EXPECT_TRUE(Contains(last.at("invalid_reasons").dump(), "not fully visible")) << last.dump();
  const std::string errors = runner->Stderr();
  EXPECT_EQ(RunnerLines(errors), reasons.size()) << errors;
  for (const auto& reason : reasons) {
    EXPECT_TRUE(Contains(errors, "not valid: " + reason.get<std::string>())) << errors;
  }
}

// Each way the series can be cut short ends it at once with its own status.
TEST_F(RunnerTest, ASignalMidSeriesEndsItWithOneHundredTwentyEightPlusTheSignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    auto runner = StartRunner(Display(), kLongSeries);
    {
      testx::XClient client(Display());
      RunnerWindow(client, *runner);
    }
    runner->Signal(signal);
    EXPECT_EQ(runner->WaitExit(std::chrono::seconds(5)), 128 + signal) << runner->Stderr();
    EXPECT_EQ(runner->Stdout(), "");
  }
}

// xdotool windowclose destroys the window; windowkill has the server close
// the runner's connection. The Start button and the group leader, destroyed
// by the test's own client, are the window's loss too, mid-series or while
// the window is kept open after the report. A destroyed window is the
// runner's to judge (the backend only reports it): its line says when, in
// the series' terms. A killed connection ends the process in Xlib's IO
// error handler, with the line the runner gave the backend for it.
TEST_F(RunnerTest, AWindowDestroyedOrKilledByAnotherClientExitsThreeWithOneLine) {
  enum class Target { Main, Button, Leader };
  struct Case {
    const char* name;
    Target target;
    const char* xdotool;  // null: XDestroyWindow from the test's client
    bool idle;            // after the report, under --keep-open
    const char* says;     // what the line says, after "kolmira-bench: "
  };
  const char* const destroyed = "the window was destroyed by another client on display";
  const Case cases[] = {
      {"windowkill", Target::Main, "windowkill", false,
       "lost the connection to the X server on display"},
      {"windowclose", Target::Main, "windowclose", false, destroyed},
      {"the button destroyed mid-series", Target::Button, nullptr, false, destroyed},
      {"the leader destroyed mid-series", Target::Leader, nullptr, false, destroyed},
      {"the button destroyed while idle", Target::Button, nullptr, true, destroyed},
      {"the leader destroyed while idle", Target::Leader, nullptr, true, destroyed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> idle{"--runs", "1", "--warmup", "0", "--keep-open"};
    auto runner = StartRunner(Display(), c.idle ? idle : kLongSeries);
    testx::XClient client(Display());
    const testx::Xid window = RunnerWindow(client, *runner);
    const std::vector<testx::Xid> children = client.Children(window);
    ASSERT_EQ(children.size(), 1U) << "the button is the window's one child";
    if (c.idle) {
      ASSERT_TRUE(testx::WaitUntil([&] { return Contains(runner->Stdout(), "Kolmira score: "); },
                                   kRunnerWait))
          << runner->Stderr();
    } else {
      // A run hides the button while it draws: the series is under way.
      ASSERT_TRUE(testx::WaitUntil([&] { return !client.Viewable(children[0]); }, kRunnerWait))
          << runner->Stderr();
    }
    if (c.xdotool != nullptr) {
      testx::SpawnOptions xdotool;
      xdotool.argv = {"xdotool", c.xdotool, std::to_string(window)};
      xdotool.environment = {"DISPLAY=" + Display()};
      EXPECT_EQ(testx::WaitForExit(testx::Spawn(xdotool), std::chrono::seconds(5)), 0);
    } else {
      const auto hints = client.Hints(window);
      ASSERT_TRUE(hints && hints->windowGroup) << "no group leader";
      client.DestroyWindow(c.target == Target::Button ? children[0] : *hints->windowGroup);
      client.Sync();
    }
    EXPECT_EQ(runner->WaitExit(std::chrono::seconds(5)), 3) << runner->Stderr();
    EXPECT_EQ(RunnerLines(runner->Stderr()), 1U) << runner->Stderr();
    std::string says = std::string("kolmira-bench: ") + c.says + " \"" + Display() + '"';
    if (c.says == destroyed) says += c.idle ? " after the report\n" : " after ";
    EXPECT_TRUE(Contains(runner->Stderr(), says)) << runner->Stderr();
    if (c.says == destroyed && !c.idle) {
      EXPECT_TRUE(Contains(runner->Stderr(), " runs\n")) << runner->Stderr();
    }
    if (!c.idle) {
      EXPECT_EQ(runner->Stdout(), "");
    }
  }
}

TEST(RunnerEndingTest, TheServerLostMidSeriesExitsThreeNamingTheDisplay) {
  testx::XServer server(false);
  auto runner = StartRunner(server.Display(), kLongSeries);
  {
    // Closed before the server goes: its own connection would break too.
    testx::XClient client(server.Display());
    RunnerWindow(client, *runner);
  }
  ASSERT_EQ(kill(server.ServerPid(), SIGKILL), 0);
  ASSERT_EQ(runner->WaitExit(std::chrono::seconds(5)), 3) << runner->Stderr();
  EXPECT_EQ(RunnerLines(runner->Stderr()), 1U) << runner->Stderr();
  EXPECT_TRUE(Contains(runner->Stderr(), "lost the connection to the X server on display \"" +
                                             server.Display() + '"'))
      << runner->Stderr();
  EXPECT_EQ(runner->Stdout(), "");
}

TEST_F(RunnerTest, AReportThatCannotBeWrittenExitsOneWithAMessage) {
  const std::string dir = testx::MakeTempDir("runner");
  testx::SpawnOptions options;
  options.argv = {KOLMIRA_BENCH_EXE, "--runs", "1", "--warmup", "0"};
  options.environment = {"DISPLAY=" + Display()};
  options.stdoutPath = "/dev/full";
  options.stderrPath = dir + "/stderr";
  const pid_t runner = testx::Spawn(options);
  EXPECT_EQ(testx::WaitForExit(runner, kRunnerWait), 1);
  const std::string errors = testx::ReadFile(dir + "/stderr");
  testx::RemoveTempDir(dir);
  EXPECT_EQ(RunnerLines(errors), 1U) << errors;
  EXPECT_TRUE(Contains(errors, "cannot write the report")) << errors;
}

// Under a window manager: its name in the report, and a fullscreen window,
// whose moves the manager refuses, makes the runs invalid, fast.
using RunnerWmTest = RunnerServerTest<true>;

TEST_F(RunnerWmTest, JsonNamesTheWindowManager) {
  const Finished done = RunRunner(Display(), {"--runs", "1", "--warmup", "0", "--json"});
  ASSERT_EQ(done.Status, 0) << done.Stderr;
  EXPECT_EQ(ParseJson(done.Stdout).at("environment").at("window_manager"), "Openbox");
}

// openbox gives no _NET_WM_PID: its process comes from the X-Resource
// extension, so its CPU time is known too.
TEST_F(RunnerWmTest, JsonSplitsEachRunsTimeWithTheManagersShare) {
  const Finished done = RunRunner(Display(), {"--runs", "3", "--warmup", "0", "--json"});
  ASSERT_EQ(done.Status, 0) << done.Stderr;
  ExpectKnownSplit(ParseJson(done.Stdout), true);
}

TEST_F(RunnerWmTest, AFullscreenWindowsRunsAreNotValid) {
  auto runner = StartRunner(Display(), {"--runs", "5", "--warmup", "1", "--json"});
  testx::XClient client(Display());
  const testx::Xid window = RunnerWindow(client, *runner);
  client.SendClientMessage(
      client.Root(), window, "_NET_WM_STATE",
      {1, static_cast<long>(client.InternAtom("_NET_WM_STATE_FULLSCREEN")), 0, 1});
  ASSERT_EQ(runner->WaitExit(std::chrono::seconds(30)), 4) << runner->Stderr();
  const auto report = ParseJson(runner->Stdout());
  EXPECT_EQ(report.at("valid"), false);
  const auto& last = report.at("runs").back();
  EXPECT_EQ(last.at("valid"), false) << last.dump();
  EXPECT_FALSE(last.at("invalid_reasons").empty());
  EXPECT_GE(RunnerLines(runner->Stderr()), 1U) << runner->Stderr();
}

TEST(RunnerCommandLineTest, BadArgumentsExitTwoWithOneLine) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--bogus"},
                                             {"--runs", "0"},
                                             {"--runs", "x"},
                                             {"--runs", "0x10"},
                                             {"--runs", "1e3"},
                                             {"--runs", "+5"},
                                             {"--runs", ""},
                                             {"--warmup", "-1"},
                                             {"--warmup", "100001"},
                                             {"--precision", "0"},
                                             {"--precision", "-1"},
                                             {"--precision", "100.5"},
                                             {"--precision", "nan"},
                                             {"--precision", "1e1"},
                                             {"--precision", "1.2.3"},
                                             {"--max-time", "0"},
                                             {"--max-time", "inf"},
                                             {"--runs", "5", "--precision", "2"},
                                             {"--max-time", "9", "--runs", "5"},
                                             {"--verify-only", "--runs", "5"},
                                             {"--verify-only", "--warmup", "1"},
                                             {"system", "--bogus"}}) {
    SCOPED_TRACE(arguments.front() + " " + arguments.back());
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

TEST(RunnerCommandLineTest, VersionPrintsTheProjectVersion) {
  const Finished done = RunRunner(UnusedDisplay(), {"--version"});
  EXPECT_EQ(done.Status, 0) << done.Stderr;
  EXPECT_EQ(done.Stdout, "kolmira-bench " KOLMIRA_VERSION "\n");
}

TEST(RunnerCommandLineTest, HelpExitsZeroAndNamesTheOptions) {
  const Finished done = RunRunner(UnusedDisplay(), {"--help"});
  EXPECT_EQ(done.Status, 0) << done.Stderr;
  for (const char* option :
       {"--runs", "--warmup", "--precision", "--max-time", "--json", "--keep-open", "--version"}) {
    EXPECT_NE(done.Stdout.find(option), std::string::npos) << option << " in\n" << done.Stdout;
  }
}

// The machine's checks need no display and run no benchmark.
TEST(RunnerCommandLineTest, SystemPrintsTheChecksWithoutADisplay) {
  const Finished done = RunRunner(UnusedDisplay(), {"system"});
  EXPECT_EQ(done.Status, 0) << done.Stderr;
  EXPECT_EQ(RunnerLines(done.Stderr), 0U) << done.Stderr;
  for (const char* check : {"load average", "CPU governor", "boost", "other processes"}) {
    EXPECT_TRUE(Contains(done.Stdout, "\n  " + std::string(check))) << check << " in\n"
                                                                    << done.Stdout;
  }
  std::istringstream lines(done.Stdout);
  std::string last;
  for (std::string line; std::getline(lines, line);) last = line;
  EXPECT_TRUE(last.rfind("Warning: ", 0) == 0 || last.rfind("No check found", 0) == 0) << last;
}

}  // namespace
