// What a result was measured on, so that two results can be told apart:
// the X server, screen and window manager, the font the window got, the
// machine and the time.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Declared, not included: the floor includes this header after Xlib, whose
// macros (None) the system layer's headers cannot live with.
namespace sys {
class System;
class Probe;
enum class FontId : std::uint32_t;
}  // namespace sys

namespace Runner {

struct TEnvironment {
  std::string ServerVendor;
  int ServerRelease = 0;
  int ScreenWidth = 0;
  int ScreenHeight = 0;
  int Depth = 0;
  // The manager's name; "unnamed (no EWMH)" (sys::kUnannouncedManager) for
  // one that runs without announcing itself; empty: none runs.
  std::string WindowManager;
  int PixelsPerInch = 0;
  std::string FontFamily;  // the family the font actually got
  std::string FontFile;
  std::string CpuModel;
  long CpuCount = 0;
  std::string Kernel;   // "Linux 6.1.0-28-cloud-amd64 x86_64"
  std::string TimeUtc;  // ISO 8601, "2026-12-18T17:40:00Z"
};

// Reads the environment through `system` and the same backend's `probe` (a
// few round trips: not during a run) for the window font `font`, the runs
// having started at `started`.
TEnvironment ReadEnvironment(sys::System& system, sys::Probe& probe, sys::FontId font,
                             std::time_t started);

// The pieces that need no display, for tests and the report.
std::string CpuModel();
std::string KernelName();
std::string IsoUtc(std::time_t time);

}  // namespace Runner
