// The CPU time of the processes a run's time is spent in: this program,
// the X server and the window manager, read at each phase boundary.
//
// A process's CPU time is read from its CPU-time clock (clock_gettime on
// clock_getcpuclockid(pid)): nanoseconds, every thread of the process, one
// system call that sends no request. /proc/PID/stat would say the same in
// clock ticks of 10 ms, coarser than most phases of a run.
//
// The kernel brings a running task's time up to date at each scheduler
// tick (4 ms at 250 Hz) and when it sleeps, and a clock read from another
// process does not update it: a process read while asleep is exact, one
// read while it runs is counted up to its last tick. The X server is read
// last, after its round trip has been answered, when it has gone back to
// waiting; a manager at work at a boundary may shift up to a tick of its
// time (and of the server's, serving it) between neighbouring intervals,
// which the median over runs evens out.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "app/result/RunRecord.h"

namespace Runner {

using Model::TCpuSplit;

// One process's CPU-time clock. Not known (every Us() empty) for pid 0,
// a process that is gone or in another PID namespace, or one the kernel
// will not let us read.
class TProcessClock {
 public:
  TProcessClock() = default;  // not known
  explicit TProcessClock(int pid);
  static TProcessClock Self();

  [[nodiscard]] bool Known() const { return Clock_.has_value(); }
  // The process's user and system time so far, in microseconds; empty when
  // not known, or when the process has ended since.
  [[nodiscard]] std::optional<std::int64_t> Us() const;

 private:
  std::optional<clockid_t> Clock_;
};

// What the three processes had used at one moment, beside the wall clock.
struct TCpuReading {
  std::int64_t WallUs = 0;
  std::optional<std::int64_t> Client;
  std::optional<std::int64_t> Server;
  std::optional<std::int64_t> Manager;
};

// The split of the interval from `begin` to `end`. `managerRuns`: a window
// manager runs, so its time is a part the rest needs (Left is not known
// without it); without one, its part is not known and Left does without it.
TCpuSplit SplitBetween(const TCpuReading& begin, const TCpuReading& end, bool managerRuns);

}  // namespace Runner
