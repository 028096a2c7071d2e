// Both programs as a shell starts them: with standard descriptors closed
// (`>&-`), in a loop that Ctrl-C must stop, under nohup, and, for the
// runner, with its progress line on a terminal that a signal must leave
// clean.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "LatinOnlyFonts.h"
#include "harness/Program.h"
#include "harness/Spawn.h"
#include "harness/XClient.h"
#include "harness/XServer.h"

namespace {

using namespace std::chrono_literals;

constexpr testx::Box kLabel1{88, 40, 425, 64};
constexpr testx::Box kButton{216, 208, 153, 57};
constexpr testx::Rgb kButtonFace = testx::Rgb::Hex(0xF0F0F0);
constexpr testx::Rgb kWhite = testx::Rgb::Hex(0xFFFFFF);
// A few runs end well within this even under the sanitizers on a loaded
// machine; a program that hangs fails here instead of holding ctest.
constexpr auto kFewRunsWait = 60s;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::size_t JsonRuns(const std::string& text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  return json.is_discarded() ? 0 : json.at("runs").size();
}

std::string Described(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return std::string("killed by ") + strsignal(WTERMSIG(waitStatus));
  if (WIFEXITED(waitStatus)) return "exit " + std::to_string(WEXITSTATUS(waitStatus));
  return "status " + std::to_string(waitStatus);
}

bool DiedOf(const std::optional<int>& waitStatus, int signal) {
  return waitStatus && WIFSIGNALED(*waitStatus) && WTERMSIG(*waitStatus) == signal;
}

class ProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<testx::XServer>(testx::Desktop::NoManager);
  }
  static void TearDownTestSuite() { server_.reset(); }
  static const std::string& Display() { return server_->Display(); }

  // The program's window once it is shown and its button painted.
  static std::optional<testx::Xid> PaintedWindow(const testx::XClient& client,
                                                 testx::Program& program) {
    const auto window = client.WaitForWindow({.pid = program.Pid()}, 30s);
    if (!window) return std::nullopt;
    const bool painted = testx::WaitUntil(
        [&] { return client.ReadWindow(*window, kButton).Count(kButtonFace) > 0; }, 30s);
    return painted ? window : std::nullopt;
  }

 private:
  static inline std::unique_ptr<testx::XServer> server_;
};

// Without the descriptors opened on /dev/null first, the X connection would
// take the lowest closed one and the report or a warning would go into the
// X stream: a hang in XSync, or the server dropping the connection.
TEST_F(ProcessTest, TheRunnerWithStandardDescriptorsClosedEndsAsItShould) {
  const testx::LatinOnlyFonts fonts;  // a warning on standard error as it starts
  struct Case {
    const char* name;
    std::vector<int> closed;
    int status;
  };
  const Case cases[] = {
      {"stdout closed", {1}, 1},
      {"stdin and stdout closed", {0, 1}, 1},
      {"stderr closed", {2}, 0},
      {"all three closed", {0, 1, 2}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testx::Program runner({.display = Display(),
                           .arguments = {"--runs", "2", "--warmup", "0", "--json"},
                           .environment = {fonts.Environment()},
                           .executable = KOLMIRA_BENCH_EXE,
                           .closedFds = c.closed});
    const auto status = runner.WaitExit(kFewRunsWait);
    ASSERT_TRUE(status) << "it hangs";
    EXPECT_EQ(*status, c.status) << runner.Stderr();
    auto open = [&c](int fd) {
      return std::find(c.closed.begin(), c.closed.end(), fd) == c.closed.end();
    };
    const bool stdoutOpen = open(1);
    const bool stderrOpen = open(2);
    if (stdoutOpen) {
      EXPECT_EQ(JsonRuns(runner.Stdout()), 2U) << runner.Stdout();
    }
    if (!stdoutOpen && stderrOpen) {
      EXPECT_TRUE(
          Contains(runner.Stderr(), "kolmira-bench: cannot write the report to standard output"))
          << runner.Stderr();
    }
  }
}

// Standard error alone closed: the connection would take descriptor 2 and
// the font warning would go into it.
TEST_F(ProcessTest, TheWindowProgramWithStderrClosedShowsItsWindowAndCloses) {
  const testx::LatinOnlyFonts fonts;
  testx::Program kolmira(
      {.display = Display(), .environment = {fonts.Environment()}, .closedFds = {2}});
  const testx::XClient client(Display());
  const auto window = PaintedWindow(client, kolmira);
  ASSERT_TRUE(window) << "the window was never shown and painted";
  client.SendDeleteWindow(*window);
  EXPECT_EQ(kolmira.WaitExit(30s), 0);
}

// A shell stops a loop when its child died of SIGINT, not when the child
// exited with 130: it takes that for a program that handled Ctrl-C itself.
TEST_F(ProcessTest, CtrlCStopsAShellLoopOverTheRunner) {
  const std::string dir = testx::MakeTempDir("loop");
  testx::SpawnOptions options;
  options.argv = {"bash", "-c",
                  "for i in 1 2 3; do \"$0\" --runs 5 --warmup 0 --json >/dev/null; done; "
                  "echo after",
                  KOLMIRA_BENCH_EXE};
  options.environment = {"DISPLAY=" + Display()};
  options.stdoutPath = dir + "/stdout";
  options.stderrPath = dir + "/stderr";
  options.ownProcessGroup = true;  // a terminal's foreground job
  const pid_t shell = testx::Spawn(options);
  {
    const testx::XClient client(Display());
    EXPECT_TRUE(client.WaitForWindow({.wmClass = "kolmira"}, 30s)) << "no runner came up";
  }
  // Ctrl-C: SIGINT to every process of the foreground group.
  ASSERT_EQ(kill(-shell, SIGINT), 0);
  const auto status = testx::WaitForWaitStatus(shell, kFewRunsWait);
  if (!status) kill(-shell, SIGKILL);
  EXPECT_TRUE(DiedOf(status, SIGINT))
      << "bash: " << (status ? Described(*status) : "still running");
  EXPECT_EQ(testx::ReadFile(dir + "/stdout"), "") << "the loop went on";
  if (!status) testx::WaitForWaitStatus(shell, 5s);
  kill(-shell, SIGKILL);  // whatever the loop left
  testx::RemoveTempDir(dir);
}

// nohup starts the program with SIGHUP ignored: a hang-up must not end it.
TEST_F(ProcessTest, UnderNohupAHangUpEndsNeitherProgram) {
  {
    SCOPED_TRACE("kolmira-bench");
    testx::Program runner(
        {.display = Display(),
         .arguments = {KOLMIRA_BENCH_EXE, "--runs", "20", "--warmup", "0", "--json"},
         .executable = "nohup"});
    const testx::XClient client(Display());
    ASSERT_TRUE(client.WaitForWindow({.pid = runner.Pid()}, 30s)) << runner.Stderr();
    ASSERT_TRUE(runner.Running()) << "the series ended before the hang-up";
    runner.Signal(SIGHUP);
    EXPECT_EQ(runner.WaitExit(kFewRunsWait), 0) << runner.Stderr();
    EXPECT_EQ(JsonRuns(runner.Stdout()), 20U) << runner.Stdout();
  }
  {
    SCOPED_TRACE("kolmira");
    testx::Program kolmira(
        {.display = Display(), .arguments = {testx::DefaultProgram()}, .executable = "nohup"});
    const testx::XClient client(Display());
    const auto window = PaintedWindow(client, kolmira);
    ASSERT_TRUE(window) << kolmira.Stderr();
    const testx::PixelGrid before = client.ReadWindow(*window, kLabel1);
    kolmira.Signal(SIGHUP);
    // Alive means it still runs the benchmark: the score replaces the prompt.
    const testx::Box client_area = client.ClientGeometry(*window);
    client.Click(client_area.x + kButton.x + kButton.width / 2,
                 client_area.y + kButton.y + kButton.height / 2);
    EXPECT_TRUE(testx::WaitUntil(
        [&] {
          return kolmira.Running() && client.Exists(*window) &&
                 client.ReadWindow(*window, kLabel1).Count(kWhite) != before.Count(kWhite);
        },
        kFewRunsWait))
        << "no run after the hang-up";
    EXPECT_TRUE(kolmira.Running());
    kolmira.Signal(SIGTERM);
    EXPECT_EQ(kolmira.WaitExit(10s), 0);
  }
}

// A terminal for the runner's standard output, read from the test's side.
class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    name_ = ptsname(master_);
    // Held open here too, so the terminal is not hung up when the program's
    // side closes, and what it wrote last stays readable.
    slave_ = open(name_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Terminal() {
    close(slave_);
    close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& Name() const { return name_; }
  // What arrived within `quiet` of the last byte.
  std::string Read(std::chrono::milliseconds quiet) {
    std::string text;
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, static_cast<int>(quiet.count())) > 0) {
      char buffer[4096];
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

// On a terminal the runner rewrites one progress line; a signal that stops
// it must take the line away (the shell's prompt would follow it) and then
// end the runner by the signal itself, as the shell expects.
TEST_F(ProcessTest, ASignalErasesTheProgressLineAndTheRunnerDiesOfIt) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Terminal terminal;
    testx::SpawnOptions options;
    options.argv = {KOLMIRA_BENCH_EXE, "--runs", "100000", "--warmup", "0"};
    options.environment = {"DISPLAY=" + Display()};
    options.stdoutPath = terminal.Name();
    const pid_t runner = testx::Spawn(options);
    std::string shown;
    const bool running = testx::WaitUntil(
        [&] {
          shown += terminal.Read(10ms);
          return Contains(shown, "measured run 2 of 100000...");
        },
        kFewRunsWait);
    kill(runner, signal);
    const auto status = testx::WaitForWaitStatus(runner, 10s);
    if (!status) testx::Terminate(runner, 0ms);
    ASSERT_TRUE(running) << "no progress line: " << shown;
    EXPECT_TRUE(DiedOf(status, signal)) << (status ? Described(*status) : "still running");
    shown += terminal.Read(500ms);
    const std::string erase = "\r\033[K";
    const std::string end = shown.substr(shown.size() - std::min<std::size_t>(shown.size(), 40));
    EXPECT_TRUE(shown.size() >= erase.size() &&
                shown.compare(shown.size() - erase.size(), erase.size(), erase) == 0)
        << "the terminal was left with: " << testing::PrintToString(end);
  }
}

}  // namespace
