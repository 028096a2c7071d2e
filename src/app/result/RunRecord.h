// What one measured run of the benchmark yields: the runner's and the X11
// floor's alike, so one report prints both.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/RunPhases.h"
#include "bench/Score.h"

namespace Model {

// The run's timed phases, as the run defines them (bench/RunPhases.h):
// Phases[i] is what was measured of Unit1::kRunPhases[i].
inline constexpr std::size_t kPhaseCount = Unit1::kTimedPhaseCount;

// Whose CPU time an interval of wall time was, in microseconds: this
// program's (user and system), the X server's and the window manager's
// processes', and what is left of the wall time (waiting, other processes,
// or the parts running at once on several CPUs, when negative). Each is
// unset when it cannot be known (a server over TCP, a manager that does not
// give its process, a process that cannot be read), never zero; Left is
// unset when any part it needs is. With no manager running, Manager is
// unset and Left does without it.
struct TCpuSplit {
  std::optional<std::int64_t> Client;
  std::optional<std::int64_t> Server;
  std::optional<std::int64_t> Manager;
  std::optional<std::int64_t> Left;

  bool operator==(const TCpuSplit&) const = default;
};

// One phase of a run. A struct, so that what else is measured per phase
// sits beside its time.
struct TPhaseRecord {
  std::int64_t Us = 0;  // wall time, microseconds
  TCpuSplit Cpu;

  bool operator==(const TPhaseRecord&) const = default;
};

// What the meter saw go wrong while the run was measured. Not part of a
// result file: the file keeps the reasons that follow from these
// (TRunRecord::InvalidReasons), so a run read back has them all clear.
struct TRunChecks {
  bool FullyVisibleAtStart = true;  // mapped and uncovered at the start tick
  std::uint32_t MovesNotCarriedOut = 0;
  std::uint32_t ProtocolErrors = 0;
  bool WindowLost = false;  // destroyed by another client
  // A window manager started, stopped or was replaced, or took the window
  // into its frame or gave it back, while the run was measured or since the
  // run before it; the manager's name before and after (empty: none).
  bool WindowManagerChanged = false;
  std::string WindowManagerBefore{};
  std::string WindowManagerAfter{};

  bool operator==(const TRunChecks&) const = default;
};

struct TRunRecord {
  std::int32_t Score = 0;
  std::uint32_t ElapsedTicks = 0;
  std::int64_t ElapsedUs = 0;
  std::array<TPhaseRecord, kPhaseCount> Phases{};
  TCpuSplit Cpu;  // of ElapsedUs, the start tick to the end tick
  TRunChecks Checks;
  // Why the run is no valid measurement, one reason each; empty: valid.
  std::vector<std::string> InvalidReasons;

  bool operator==(const TRunRecord&) const = default;
};

// The score on the microsecond clock, 91700000 / (elapsed us / 1000), not
// truncated: where one tick is a few percent of a run, this tells apart
// runs that the window's score shows alike. A run within 1 us counts as 1.
inline double PreciseScore(double elapsedUs) {
  return Bench::kScoreNumerator * 1000.0 / std::max(elapsedUs, 1.0);
}

}  // namespace Model
