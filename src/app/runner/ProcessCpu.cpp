/*
 * Opens CPU-time clocks and splits the interval between two readings by process. A figure that
 * could not be read stays empty through the subtraction, so it is not mistaken for zero.
 */
#include "app/runner/ProcessCpu.h"

namespace Runner {

namespace {

std::optional<std::int64_t> Delta(const std::optional<std::int64_t>& begin,
                                  const std::optional<std::int64_t>& end) {
  if (!begin || !end || *end < *begin) return std::nullopt;
  return *end - *begin;
}

}  // namespace

TProcessClock::TProcessClock(int pid) {
  clockid_t clock{};
  // To clock_getcpuclockid pid 0 means the calling process, so 0 must not reach it.
  if (pid > 0 && clock_getcpuclockid(pid, &clock) == 0) Clock_ = clock;
}

TProcessClock TProcessClock::Self() {
  TProcessClock self;
  self.Clock_ = CLOCK_PROCESS_CPUTIME_ID;
  return self;
}

std::optional<std::int64_t> TProcessClock::Us() const {
  timespec time{};
  if (!Clock_ || clock_gettime(*Clock_, &time) != 0) return std::nullopt;
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000 + time.tv_nsec / 1000;
}

TCpuSplit SplitBetween(const TCpuReading& begin, const TCpuReading& end, bool managerRuns) {
  TCpuSplit split;
  split.Client = Delta(begin.Client, end.Client);
  split.Server = Delta(begin.Server, end.Server);
  if (managerRuns) split.Manager = Delta(begin.Manager, end.Manager);
  if (split.Client && split.Server && (split.Manager || !managerRuns)) {
    // With no manager, 1000 us of wall time, 300 of client and 500 of server leave 200.
    split.Left =
        (end.WallUs - begin.WallUs) - *split.Client - *split.Server - split.Manager.value_or(0);
  }
  return split;
}

}  // namespace Runner
