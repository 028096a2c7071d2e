// Many runs in one program: each creates and frees its pens, brushes and
// paints, and none may leave an X resource or a protocol error behind.
#include <chrono>
#include <iostream>
#include <map>
#include <string>

#include "RunFixture.h"

namespace kolmira_x11_test {
namespace {

using namespace std::chrono_literals;

// Without a window manager the runs are quickest, and the resources are the
// program's alone either way.
class RunResourcesTest : public RunFixture {
 protected:
  void SetUp() override { Launch(false); }

  // The program's counts once they hold still: a paint may hold a picture or
  // a GC for a moment.
  std::map<std::string, int> SteadyCounts() {
    std::map<std::string, int> last = X().ResourceCounts(Main()), now;
    testx::WaitUntil([&] {
      now = X().ResourceCounts(Main());
      if (now == last) return true;
      last = now;
      return false;
    });
    return now;
  }
};

// A resource each run leaves behind shows after one more run; ten show one
// left now and then too, and each run takes seconds on a loaded machine.
constexpr int kMoreRuns = 10;

TEST_F(RunResourcesTest, TenMoreRunsHoldNoMoreResourcesThanTheFirst) {
  std::size_t mark = Mark();
  PressStart(Press::Enter);
  ASSERT_TRUE(NextRun(mark));
  ASSERT_TRUE(WaitForScore());
  const auto first = SteadyCounts();
  ASSERT_GT(first.count("WINDOW"), 0u) << "XRes sees no windows of the program's";

  const auto started = std::chrono::steady_clock::now();
  for (int run = 1; run <= kMoreRuns; ++run) {
    PressStart(Press::Enter);
    ASSERT_TRUE(NextRun(mark)) << "run " << run << " never ended";
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  RecordProperty("more_runs_ms", static_cast<int>(took.count()));
  std::cout << "[          ] " << kMoreRuns << " runs took " << took.count() << " ms\n";

  ASSERT_TRUE(WaitForScore());
  std::map<std::string, int> after;
  EXPECT_TRUE(testx::WaitUntil([&] {
    after = X().ResourceCounts(Main());
    return after == first;
  })) << "leaked across "
      << kMoreRuns << " runs";
  for (const auto& [type, count] : first) {
    EXPECT_EQ(after[type], count) << type;
  }
  for (const auto& [type, count] : after) {
    EXPECT_EQ(first.count(type), 1u) << "new resource type " << type << " x" << count;
  }
}

}  // namespace
}  // namespace kolmira_x11_test
