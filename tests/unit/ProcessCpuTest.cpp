// Whose CPU time an interval was: the split from two readings, with every
// part that cannot be known left unknown rather than counted as zero, and
// the process clocks that give the readings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "app/runner/ProcessCpu.h"

namespace {

using Runner::TCpuReading;
using Runner::TCpuSplit;
using std::nullopt;

TEST(ProcessCpu, SplitKnowsEachPartOnlyWhenBothReadingsDo) {
  const TCpuReading begin{1000, 50, 200, 10};
  struct TCase {
    const char* Name;
    TCpuReading End;
    bool ManagerRuns;
    TCpuSplit Expected;
  };
  const std::vector<TCase> cases{
      {"all known", {6000, 550, 4200, 310}, true, {500, 4000, 300, 200}},
      {"no manager: left without it", {6000, 550, 4200, nullopt}, false, {500, 4000, nullopt, 500}},
      {"no manager, a clock still read", {6000, 550, 4200, 310}, false, {500, 4000, nullopt, 500}},
      {"manager gives no process", {6000, 550, 4200, nullopt}, true, {500, 4000, nullopt, nullopt}},
      {"server over TCP", {6000, 550, nullopt, 310}, true, {500, nullopt, 300, nullopt}},
      {"server ended meanwhile",
       {6000, 550, nullopt, 310},
       false,
       {500, nullopt, nullopt, nullopt}},
      {"a clock that went back", {6000, 550, 100, 310}, true, {500, nullopt, 300, nullopt}},
      // Threads on several CPUs at once: more CPU time than wall time.
      {"parts overlap", {2000, 550, 1200, 310}, true, {500, 1000, 300, -800}},
      {"nothing used", {1000, 50, 200, 10}, true, {0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Runner::SplitBetween(begin, c.End, c.ManagerRuns), c.Expected) << c.Name;
  }
  // A reading not taken at the start (a process found only later).
  EXPECT_EQ(Runner::SplitBetween({1000, 50, nullopt, 10}, {6000, 550, 4200, 310}, true),
            (TCpuSplit{500, nullopt, 300, nullopt}));
}

// A process whose id we were given but that has ended and been reaped.
int EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

TEST(ProcessCpu, ClocksOfProcessesThatCannotBeReadAreNotKnown) {
  for (const int pid : {0, -1, EndedProcess()}) {
    const Runner::TProcessClock clock(pid);
    EXPECT_FALSE(clock.Known()) << pid;
    EXPECT_EQ(clock.Us(), nullopt) << pid;
  }
}

TEST(ProcessCpu, OwnClocksAdvanceWithWorkDone) {
  const Runner::TProcessClock self = Runner::TProcessClock::Self();
  const Runner::TProcessClock byPid(getpid());
  ASSERT_TRUE(self.Us() && byPid.Us());
  const std::int64_t before = *byPid.Us();
  volatile std::uint64_t sum = 0;
  while (*self.Us() < before + 2000) sum = sum + 1;  // 2 ms of our own CPU time
  EXPECT_GE(*byPid.Us() - before, 2000);
  // A child's time is its own, not ours: a running child is known too.
  const pid_t child = fork();
  if (child == 0) {
    pause();
    _exit(0);
  }
  const Runner::TProcessClock childClock(child);
  EXPECT_LT(childClock.Us().value_or(1 << 30), 2000) << "known, and not our time";
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(childClock.Us(), nullopt) << "ended";
}

}  // namespace
