// The score of a run: 91700000 divided by the elapsed milliseconds.
#pragma once

#include <cstdint>
#include <string>

namespace Bench {

inline constexpr std::int32_t kScoreNumerator = 91700000;

// The elapsed time between two ticks of the wrapping 32-bit millisecond
// counter, taken modulo 2^32 so a wrap between them does not matter.
constexpr std::uint32_t ElapsedTicks(std::uint32_t start, std::uint32_t end) { return end - start; }

// The quotient truncated toward zero. A run that finishes within one tick
// counts as 1 ms (there is no such thing as an infinitely fast machine),
// so the score is at most 91700000; 91700001 ms and more score 0.
constexpr std::int32_t ScoreFor(std::uint32_t elapsedMs) {
  const std::uint32_t divisor = elapsedMs == 0 ? 1 : elapsedMs;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(kScoreNumerator) / divisor);
}

// The score as Label1 shows it: decimal, no separators or padding.
inline std::string ScoreText(std::int32_t score) { return std::to_string(score); }

}  // namespace Bench
