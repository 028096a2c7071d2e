// What the machine is doing besides the benchmark, as Linux tells it: the
// load average, the CPU time spent so far (/proc/stat), a process's own CPU
// time (/proc/PID/stat), and the CPU frequency settings (/sys). Whatever
// cannot be read is reported as not known, never guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/result/Series.h"

namespace Runner {

using Model::kUnknown;
using Model::TLoadAverage;

// All CPUs' time since boot in clock ticks (USER_HZ), and how much of it
// was spent on nothing: idle or waiting for I/O.
struct TCpuTime {
  std::uint64_t Total = 0;
  std::uint64_t Idle = 0;
};

struct TSystemSample {
  std::optional<TLoadAverage> Load;
  std::optional<TCpuTime> Cpu;
  std::optional<std::uint64_t> OwnTicks;     // this process's user and system time
  std::optional<std::uint64_t> ServerTicks;  // the X server's; none: not known
};

// Reads them now; `serverPid` 0 is an X server whose process is not known.
TSystemSample SampleSystem(int serverPid);

// The parsers, on the files' text.
std::optional<TLoadAverage> ParseLoadAverage(const std::string& loadavg);
// The first ("cpu") line of /proc/stat; steal time (other virtual machines
// on the same host) counts as busy: it is time the benchmark did not get.
std::optional<TCpuTime> ParseCpuTime(const std::string& stat);
// utime + stime of /proc/PID/stat, whose second field, the command name in
// parentheses, may itself hold spaces and parentheses.
std::optional<std::uint64_t> ParseProcessTicks(const std::string& stat);

// The CPUs' scaling governors under `cpuDir` (/sys/devices/system/cpu),
// "performance" when all that tell agree, "performance on 12 CPUs,
// powersave on 4 CPUs" when not; kUnknown when none tells.
std::string Governor(const std::string& cpuDir = "/sys/devices/system/cpu");
// Whether the CPUs may boost above their base frequency (Intel turbo, AMD
// and acpi-cpufreq boost): "on", "off" or kUnknown.
std::string Boost(const std::string& cpuDir = "/sys/devices/system/cpu");

}  // namespace Runner
