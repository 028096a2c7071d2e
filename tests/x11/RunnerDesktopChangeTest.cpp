// A window manager that starts, stops or is replaced while kolmira-bench
// measures: the runs then measured another desktop than the ones before
// them, so the series is not valid, and the reason names the managers.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "harness/Program.h"
#include "harness/Spawn.h"
#include "harness/XClient.h"
#include "harness/XServer.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kRunnerWait = 120s;
// A manager's start, with the machine busy.
constexpr auto kManagerWait = 30s;

// A manager of the test's own on the display, so the test decides when it
// comes and goes; stopped (SIGTERM, then SIGKILL) when it goes out of scope.
class Manager {
 public:
  Manager(const std::string& display, std::vector<std::string> argv)
      : dir_(testx::MakeTempDir("manager")) {
    testx::SpawnOptions options;
    options.argv = std::move(argv);
    options.environment = {"DISPLAY=" + display, "HOME=" + dir_};
    options.stderrPath = dir_ + "/stderr";
    pid_ = testx::Spawn(options);
  }
  ~Manager() {
    Stop();
    testx::RemoveTempDir(dir_);
  }
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  void Stop() {
    if (pid_ > 0) testx::Terminate(pid_, 5s);
    pid_ = -1;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

const std::vector<std::string> kOpenbox{"openbox", "--sm-disable", "--config-file",
                                        "/etc/xdg/openbox/rc.xml"};
const std::vector<std::string> kTwm{"twm", "-f", "/etc/X11/twm/system.twmrc"};

class RunnerDesktopChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<testx::XServer>(testx::Desktop::NoManager);
    client_ = std::make_unique<testx::XClient>(server_->Display());
  }
  void TearDown() override {
    client_.reset();
    server_.reset();
  }
  const std::string& Display() const { return server_->Display(); }
  testx::XClient& X() { return *client_; }

  // A series long enough that a manager's start falls well inside it;
  // `length` says how long.
  std::unique_ptr<testx::Program> StartRunner(std::vector<std::string> length = {"--runs", "30"}) {
    std::vector<std::string> arguments = std::move(length);
    arguments.insert(arguments.end(), {"--warmup", "0", "--json"});
    return std::make_unique<testx::Program>(testx::Program::Options{
        .display = Display(), .arguments = std::move(arguments), .executable = KOLMIRA_BENCH_EXE});
  }

  // Returns once the runner's window is on its tour: the first run is on.
  bool WaitForTour(testx::Program& runner) {
    const auto window = X().WaitForWindow({.pid = runner.Pid()}, 30s);
    if (!window) return false;
    const int home = X().ClientGeometry(*window).x;
    return testx::WaitUntil([&] { return X().ClientGeometry(*window).x != home; }, 30s, 1ms);
  }

  bool WaitForManager() {
    return testx::WaitUntil(
        [&] {
          return X().Property32(X().Root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW").has_value();
        },
        kManagerWait);
  }

  // Exit 4, and the series' reason for the change, which holds `managers`
  // ("(none -> Openbox)").
  static void ExpectNotValidFor(testx::Program& runner, const std::string& managers) {
    ASSERT_EQ(runner.WaitExit(kRunnerWait), 4) << runner.Stderr();
    const auto report = nlohmann::json::parse(runner.Stdout(), nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << runner.Stdout();
    EXPECT_EQ(report.at("valid"), false);
    std::string found;
    for (const auto& reason : report.at("invalid_reasons")) {
      const std::string text = reason.get<std::string>();
      if (text.rfind("the window manager ", 0) == 0) found = text;
    }
    ASSERT_FALSE(found.empty()) << report.at("invalid_reasons").dump();
    EXPECT_NE(found.find(managers), std::string::npos) << found;
    EXPECT_NE(runner.Stderr().find("not valid: " + found), std::string::npos) << runner.Stderr();
    bool runMarked = false;
    for (const auto& run : report.at("runs")) {
      runMarked =
          runMarked || run.at("invalid_reasons").dump().find("window manager") != std::string::npos;
    }
    EXPECT_TRUE(runMarked) << "no run names the change";
  }

 private:
  std::unique_ptr<testx::XServer> server_;
  std::unique_ptr<testx::XClient> client_;
};

TEST_F(RunnerDesktopChangeTest, AManagerStartedDuringTheSeriesMakesItNotValid) {
  struct Case {
    const char* name;
    const std::vector<std::string>& argv;
    const char* managers;
  };
  // twm announces nothing; it shows by taking the window into its frame.
  const Case cases[] = {{"openbox", kOpenbox, "(none -> Openbox)"},
                        {"twm", kTwm, "(none -> unnamed (no EWMH))"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The runner is held mid-run until the manager has taken its window, so
    // the change falls inside the series however long the manager takes to
    // start on a loaded machine, and the few runs after it show it.
    auto runner = StartRunner({"--runs", "3"});
    ASSERT_TRUE(WaitForTour(*runner)) << runner->Stderr();
    runner->Signal(SIGSTOP);
    Manager manager(Display(), c.argv);
    const auto window = X().WaitForWindow({.pid = runner->Pid()}, 30s);
    const bool taken =
        window && testx::WaitUntil([&] { return X().Frame(*window) != *window; }, 60s);
    runner->Signal(SIGCONT);
    ASSERT_TRUE(taken) << "the manager never took the window";
    ExpectNotValidFor(*runner, c.managers);
  }
}

TEST_F(RunnerDesktopChangeTest, AManagerStoppedDuringTheSeriesMakesItNotValid) {
  Manager manager(Display(), kOpenbox);
  ASSERT_TRUE(WaitForManager());
  auto runner = StartRunner();
  ASSERT_TRUE(WaitForTour(*runner)) << runner->Stderr();
  manager.Stop();
  ExpectNotValidFor(*runner, "(Openbox -> none)");
}

// openbox --replace: the old manager gives the window back and quits, the
// new one takes the selection and frames the window again, under the same
// name. The runs it fell in measured another desktop: so the series is not
// valid either, whatever the names before and after.
TEST_F(RunnerDesktopChangeTest, AManagerReplacedUnderTheSameNameMakesTheSeriesNotValid) {
  Manager first(Display(), kOpenbox);
  ASSERT_TRUE(WaitForManager());
  const testx::Xid owner = X().SelectionOwner("WM_S0");
  ASSERT_NE(owner, 0U);
  // Runs for 20 s, a precision it never reaches: the replacement, slow on a
  // busy machine, must come before the series ends, and a count of runs
  // long enough for that would take minutes on a busy one.
  auto runner = StartRunner({"--precision", "0.001", "--max-time", "20"});
  ASSERT_TRUE(WaitForTour(*runner)) << runner->Stderr();
  std::vector<std::string> replacing = kOpenbox;
  replacing.emplace_back("--replace");
  Manager second(Display(), replacing);
  ASSERT_TRUE(testx::WaitUntil(
      [&] {
        const testx::Xid now = X().SelectionOwner("WM_S0");
        return now != 0 && now != owner;
      },
      kManagerWait))
      << "the new openbox never owned WM_S0";
  ASSERT_TRUE(runner->Running()) << "the series ended before the manager was replaced";
  ExpectNotValidFor(*runner,
                    "the window manager (Openbox) took over or gave up the window during run");
}

}  // namespace
