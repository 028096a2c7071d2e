/*
 * Gathers the environment record of a series from three sources: the display probe, the system
 * layer, and the operating system through /proc/cpuinfo, sysconf and uname. The helpers share no
 * state, so each can be called alone and in whatever order. Where uname fails, a helper answers
 * "unknown" instead of reporting an error.
 */
#include "app/runner/EnvironmentProbe.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

#include "system/Probe.h"

namespace Runner {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  // Blank text has no first character to keep, and substr would throw on npos, hence the test. For
  // " a b " first is 1 and last is 3, so 3 characters stay.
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
    // The first of these keys wins, but the loop reads on, since a later "model name" still takes
    // precedence.
    if (fallback.empty() && (key == "Hardware" || key == "Processor" || key == "cpu model")) {
      fallback = value;
    }
  }
  if (!fallback.empty()) return fallback;
  utsname names{};
  // Also reached when the file could not be opened, as the loop then never runs.
  return uname(&names) == 0 ? names.machine : "unknown";
}

std::string KernelName() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

std::string IsoUtc(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  // The text takes 20 characters and its terminator, such as "2024-01-02T03:04:05Z".
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

Model::TEnvironment ReadEnvironment(sys::System& system, sys::Probe& probe, sys::FontId font,
                                    std::time_t started) {
  Model::TEnvironment environment;
  const sys::DisplayInfo display = probe.GetDisplayInfo();
  environment.ServerVendor = display.ServerVendor;
  environment.ServerRelease = display.ServerRelease;
  environment.ScreenWidth = display.Screen.Width;
  environment.ScreenHeight = display.Screen.Height;
  environment.Depth = display.Depth;
  environment.WindowManager = display.WindowManager;
  environment.PixelsPerInch = system.GetScreenPixelsPerInch();
  environment.FontFamily = system.GetFontMetrics(font).Face;
  environment.FontFile = probe.GetFontFile(font);
  environment.CpuModel = CpuModel();
  environment.CpuCount = sysconf(_SC_NPROCESSORS_ONLN);
  environment.Kernel = KernelName();
  environment.TimeUtc = IsoUtc(started);
  return environment;
}

}  // namespace Runner
