// The history's gate on real series: kolmira-bench measures on a real X
// server night by night, a real slowdown is made by capping the server's
// CPU (harness/CpuCap.h), and `history check` must fail on every slow
// night until the new level is accepted, then pass.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "harness/CpuCap.h"
#include "harness/Program.h"
#include "harness/Spawn.h"
#include "harness/XServer.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// A series of eight runs takes about a second on a quiet machine; a
// capped server on a busy one takes far longer.
constexpr auto kRunnerWait = std::chrono::seconds(300);

struct Finished {
  int Status = -1;
  std::string Out;
  std::string Err;
};

class HistoryGate : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testx::MakeTempDir("gate"); }
  void TearDown() override { testx::RemoveTempDir(dir_); }

  Finished Run(std::vector<std::string> arguments, bool onDisplay) {
    testx::Program::Options options{.arguments = std::move(arguments),
                                    .executable = KOLMIRA_BENCH_EXE};
    if (onDisplay) options.display = server_.Display();
    options.environment = {"XDG_DATA_HOME=" + dir_ + "/data"};
    testx::Program program(std::move(options));
    const auto status = program.WaitExit(kRunnerWait);
    return {status.value_or(-1), program.Stdout(), program.Stderr()};
  }
  // One night's series, stored; its id. `store` false: a run before the
  // nights, so that the first night is no colder than the others.
  std::int64_t Night(bool store = true) {
    std::vector<std::string> arguments{"--runs", "8", "--warmup", "1", "--json"};
    if (store) {
      arguments.insert(arguments.end(), {"--history", Store()});
    } else {
      arguments.emplace_back("--no-history");
    }
    const Finished bench = Run(std::move(arguments), true);
    if (!store) return bench.Status == 0 ? 1 : 0;
    EXPECT_EQ(bench.Status, 0) << bench.Err;
    const json result = json::parse(bench.Out, nullptr, false);
    if (result.is_discarded()) return 0;
    return result.at("history").at("series").get<std::int64_t>();
  }
  // A threshold of 50 %: on a machine shared with the rest of the suite a
  // night may drift by tens of percent, which a CI team would set the
  // threshold for; the capped server is many times slower.
  Finished Check() {
    return Run({"history", "check", "--threshold", "50", "--history", Store()}, false);
  }
  std::string Store() const { return dir_ + "/history.db"; }

  testx::XServer server_{false};
  std::string dir_;
};

// The nights share the machine with whatever else runs (the other tests,
// in CI), so their series spread among themselves; the level is six of
// them and the cap makes the server some twenty times slower, well beyond
// what that spread hides.
TEST_F(HistoryGate, ACappedServerFailsEveryCheckUntilItsLevelIsAccepted) {
  ASSERT_GT(Night(false), 0);
  for (int night = 0; night < 6; ++night) ASSERT_GT(Night(), 0);
  const Finished quiet = Check();
  ASSERT_EQ(quiet.Status, 0) << quiet.Out << quiet.Err;
  EXPECT_THAT(quiet.Out, HasSubstr("check: passed"));

  testx::CpuCap cap(server_.ServerPid(), 3);
  const std::int64_t firstSlow = Night();
  ASSERT_GT(firstSlow, 0);
  for (int night = 0; night < 2; ++night) {
    if (night > 0) {
      ASSERT_GT(Night(), 0);
    }
    const Finished slow = Check();
    EXPECT_EQ(slow.Status, 5) << "capped by " << cap.How() << "\n" << slow.Out << slow.Err;
    EXPECT_THAT(slow.Out, HasSubstr("slower since #" + std::to_string(firstSlow)));
  }
  const Finished accepted = Run({"history", "accept", std::to_string(firstSlow), "--reason",
                                 "a slower server", "--history", Store()},
                                false);
  ASSERT_EQ(accepted.Status, 0) << accepted.Err;
  // A level of two series and the third judged: too little to tell, then
  // a level of three that the fourth matches.
  ASSERT_GT(Night(), 0);
  EXPECT_EQ(Check().Status, 0);
  ASSERT_GT(Night(), 0);
  const Finished level = Check();
  EXPECT_EQ(level.Status, 0) << level.Out << level.Err;
  EXPECT_THAT(level.Out, HasSubstr("check: passed"));
  EXPECT_THAT(level.Out, HasSubstr("a slower server"));
}

}  // namespace
