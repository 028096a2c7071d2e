/*
 * Reads Linux's text files under /proc and /sys and turns them into optional figures or short
 * words. SampleSystem reads whole files and hands their text to the parsers, which touch no file
 * themselves; Governor and Boost look through the CPU directory instead. A file that cannot be
 * opened, or a text that does not parse, leaves its own field empty while the others are still
 * filled. Tick counts are running totals, so a share of CPU time takes two samples and their
 * difference.
 */
#include "app/runner/SystemState.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace Runner {

namespace {

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// The first word of a one-line /sys file; empty when unreadable.
std::string SysWord(const std::filesystem::path& path) {
  std::istringstream text(ReadFile(path).value_or(""));
  std::string word;
  text >> word;
  return word;
}

// "cpu0" and "cpu12" pass; "cpufreq" and "cpuidle" fail on their letters. The size test refuses a
// bare "cpu", in which the search for a non-digit would find nothing.
bool IsCpuDirectory(const std::string& name) {
  return name.size() > 3 && name.compare(0, 3, "cpu") == 0 &&
         name.find_first_not_of("0123456789", 3) == std::string::npos;
}

std::vector<std::filesystem::path> CpuDirectories(const std::string& cpuDir) {
  std::vector<std::filesystem::path> cpus;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty list here instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(cpuDir, error)) {
    if (IsCpuDirectory(entry.path().filename().string())) cpus.push_back(entry.path());
  }
  return cpus;
}

// "on" or "off" from a file that holds 1 or 0; `onIs` the word for on.
std::string Flag(const std::filesystem::path& path, const char* onIs) {
  const std::string word = SysWord(path);
  // Any other word, or none, gives the empty string, which tells Boost to try its next source.
  if (word != "0" && word != "1") return {};
  return word == onIs ? "on" : "off";
}

}  // namespace

std::optional<TLoadAverage> ParseLoadAverage(const std::string& loadavg) {
  std::istringstream text(loadavg);
  TLoadAverage load;
  if (!(text >> load.One >> load.Five >> load.Fifteen)) return std::nullopt;
  return load;
}

std::optional<TCpuTime> ParseCpuTime(const std::string& stat) {
  std::istringstream text(stat);
  std::string name;
  // user nice system idle iowait irq softirq steal; guest time is part of
  // user time already.
  std::array<std::uint64_t, 8> fields{};
  // The whole word must match, so a line for one CPU, such as "cpu0", is refused.
  if (!(text >> name) || name != "cpu") return std::nullopt;
  for (std::uint64_t& field : fields) {
    if (!(text >> field)) return std::nullopt;
  }
  TCpuTime time;
  for (std::uint64_t field : fields) time.Total += field;
  // "cpu 100 0 50 800 50 0 0 0" gives a Total of 1000 and an Idle of 800 + 50 = 850.
  time.Idle = fields[3] + fields[4];
  return time;
}

std::optional<std::uint64_t> ParseProcessTicks(const std::string& stat) {
  // The last parenthesis ends the command name even when the name holds one: in "7 (a) b) S 1" the
  // fields go on at "S".
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream text(stat.substr(close + 1));
  // From the state (field 3) on; utime and stime are fields 14 and 15.
  std::string field;
  // Eleven words are skipped, fields 3 to 13, so the next read starts at utime.
  for (int i = 3; i < 14; ++i) {
    if (!(text >> field)) return std::nullopt;
  }
  std::uint64_t user = 0;
  std::uint64_t system = 0;
  if (!(text >> user >> system)) return std::nullopt;
  return user + system;
}

TSystemSample SampleSystem(int serverPid) {
  TSystemSample sample;
  if (auto text = ReadFile("/proc/loadavg")) sample.Load = ParseLoadAverage(*text);
  if (auto text = ReadFile("/proc/stat")) sample.Cpu = ParseCpuTime(*text);
  if (auto text = ReadFile("/proc/self/stat")) sample.OwnTicks = ParseProcessTicks(*text);
  if (serverPid > 0) {
    if (auto text = ReadFile("/proc/" + std::to_string(serverPid) + "/stat")) {
      sample.ServerTicks = ParseProcessTicks(*text);
    }
  }
  return sample;
}

std::string Governor(const std::string& cpuDir) {
  // Sorted by name, so the text does not depend on the order in which the directory lists the
  // CPUs.
  std::map<std::string, int> counts;
  for (const auto& cpu : CpuDirectories(cpuDir)) {
    const std::string governor = SysWord(cpu / "cpufreq" / "scaling_governor");
    if (!governor.empty()) ++counts[governor];
  }
  if (counts.empty()) return kUnknown;
  if (counts.size() == 1) return counts.begin()->first;
  std::string text;
  for (const auto& [governor, count] : counts) {
    if (!text.empty()) text += ", ";
    text += governor + " on " + std::to_string(count) + (count == 1 ? " CPU" : " CPUs");
  }
  return text;
}

// intel_pstate says "no_turbo"; acpi-cpufreq and amd-pstate "boost", for
// all CPUs or per frequency policy.
std::string Boost(const std::string& cpuDir) {
  const std::filesystem::path dir(cpuDir);
  // The file's sense is reversed: 0 in "no_turbo" means that boost is on.
  if (std::string flag = Flag(dir / "intel_pstate" / "no_turbo", "0"); !flag.empty()) return flag;
  if (std::string flag = Flag(dir / "cpufreq" / "boost", "1"); !flag.empty()) return flag;
  std::string policies;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "cpufreq", error)) {
    std::string flag = Flag(entry.path() / "boost", "1");
    // One policy with boost on settles the answer; "off" needs at least one policy that tells and
    // none that says on.
    if (flag == "on") return flag;
    if (!flag.empty()) policies = flag;
  }
  return policies.empty() ? kUnknown : policies;
}

}  // namespace Runner
