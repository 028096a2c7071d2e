// What a result was measured on, so that two results can be told apart:
// the X server, screen and window manager, the font the window got, the
// machine and the time. The runner records every entry; a file read back
// may lack any of them (none: not recorded), as the entries only describe
// the measurement and a result stays usable without them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Model {

struct TEnvironment {
  std::optional<std::string> ServerVendor{};
  std::optional<std::int64_t> ServerRelease{};
  std::optional<std::int64_t> ScreenWidth{};
  std::optional<std::int64_t> ScreenHeight{};
  std::optional<std::int64_t> Depth{};
  // The manager's name; "unnamed (no EWMH)" (sys::kUnannouncedManager) for
  // one that runs without announcing itself; empty: none runs.
  std::optional<std::string> WindowManager{};
  // Whether a compositing manager holds the screen's _NET_WM_CM_Sn
  // selection: then every window draws off-screen first and is composed.
  std::optional<bool> Compositing{};
  std::optional<std::int64_t> PixelsPerInch{};
  std::optional<std::string> FontFamily{};  // the family the font actually got
  std::optional<std::string> FontFile{};
  std::optional<std::string> CpuModel{};
  std::optional<std::int64_t> CpuCount{};
  std::optional<std::int64_t> MemoryMib{};  // the memory the kernel manages (MemTotal)
  std::optional<std::string> Kernel{};      // "Linux 6.1.0-28-cloud-amd64 x86_64"
  std::optional<std::string> TimeUtc{};     // ISO 8601, "2026-12-18T17:40:00Z"

  bool operator==(const TEnvironment&) const = default;
};

// The counts (release, screen size and depth, ppi, CPU count, memory) are whole
// numbers from 0 to this.
inline constexpr std::int64_t kMaxEnvironmentCount = 4294967295;

}  // namespace Model
