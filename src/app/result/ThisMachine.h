// What the machine this process runs on is, read from the kernel alone (no
// display): its processor, how many of them are online, its memory and its
// kernel. The runner records these in each result's environment; `history
// check` reads them to find this machine's series in a store that many
// machines write to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/result/Environment.h"

namespace Model {

// The processor's name as /proc/cpuinfo gives it, else the architecture.
std::string CpuModel();
// "Linux 6.1.0-28-cloud-amd64 x86_64".
std::string KernelName();
// MemTotal of /proc/meminfo in MiB; none when it cannot be read.
std::optional<std::int64_t> MemoryMib();

// An environment with only the machine's entries set (CPU model and count,
// memory, kernel).
TEnvironment ThisMachine();

}  // namespace Model
