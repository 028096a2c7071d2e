// What one measured run of the benchmark yields: the runner's and the X11
// floor's alike, so one report prints both.
#pragma once

#include <array>
#include <cstdint>

namespace Runner {

inline constexpr std::size_t kPhaseCount = 5;
inline constexpr std::array<const char*, kPhaseCount> kPhaseNames{"preparation", "ellipses",
                                                                  "rectangles", "lines", "tour"};

struct TRunRecord {
  std::int32_t Score = 0;
  std::uint32_t ElapsedTicks = 0;
  std::int64_t ElapsedUs = 0;
  std::array<std::int64_t, kPhaseCount> PhaseUs{};
};

}  // namespace Runner
