#include "app/result/ThisMachine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace Model {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

// x86 names its processor in "model name"; other architectures use other
// keys ("Hardware", "Processor", "cpu model"), tried after it.
std::string CpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string fallback;
  for (std::string line; std::getline(cpuinfo, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = Trimmed(line.substr(0, colon));
    std::string value = Trimmed(line.substr(colon + 1));
    if (value.empty()) continue;
    if (key == "model name") return value;
    if (fallback.empty() && (key == "Hardware" || key == "Processor" || key == "cpu model")) {
      fallback = value;
    }
  }
  if (!fallback.empty()) return fallback;
  utsname names{};
  return uname(&names) == 0 ? names.machine : "unknown";
}

std::string KernelName() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

// "MemTotal:       24567812 kB": the memory the kernel manages, a little
// less than what is installed (the kernel keeps its own image and reserves
// out of it), and stable from boot to boot of one kernel.
std::optional<std::int64_t> MemoryMib() {
  std::ifstream meminfo("/proc/meminfo");
  for (std::string line; std::getline(meminfo, line);) {
    if (!line.starts_with("MemTotal:")) continue;
    std::istringstream fields(line.substr(9));
    std::int64_t kib = 0;
    std::string unit;
    if (fields >> kib >> unit && unit == "kB" && kib > 0) return kib / 1024;
    return std::nullopt;
  }
  return std::nullopt;
}

TEnvironment ThisMachine() {
  TEnvironment machine;
  machine.CpuModel = CpuModel();
  machine.CpuCount = sysconf(_SC_NPROCESSORS_ONLN);
  machine.MemoryMib = MemoryMib();
  machine.Kernel = KernelName();
  return machine;
}

}  // namespace Model
