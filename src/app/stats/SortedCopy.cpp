#include "app/stats/SortedCopy.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace Model {
namespace {

// The bits of a double as an unsigned key in the same order: negative
// values have every bit flipped (larger magnitudes come first), the others
// only the sign bit.
std::uint64_t KeyOf(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  constexpr std::uint64_t kSign = std::uint64_t(1) << 63;
  return (bits & kSign) != 0 ? ~bits : bits | kSign;
}

double ValueOf(std::uint64_t key) {
  constexpr std::uint64_t kSign = std::uint64_t(1) << 63;
  const std::uint64_t bits = (key & kSign) != 0 ? key & ~kSign : ~key;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

std::vector<double> SortedCopy(const std::vector<double>& values) {
  constexpr int kDigitBits = 8;
  constexpr std::size_t kBuckets = std::size_t(1) << kDigitBits;
  std::vector<std::uint64_t> keys(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) keys[i] = KeyOf(values[i]);
  std::vector<std::uint64_t> spare(keys.size());
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    std::array<std::size_t, kBuckets> counts{};
    for (std::uint64_t key : keys) ++counts[(key >> shift) & (kBuckets - 1)];
    // A digit all keys share (the high bits of times in a narrow range)
    // leaves the order as it is.
    if (!keys.empty() && counts[(keys[0] >> shift) & (kBuckets - 1)] == keys.size()) continue;
    std::size_t start = 0;
    for (std::size_t& count : counts) start += std::exchange(count, start);
    for (std::uint64_t key : keys) spare[counts[(key >> shift) & (kBuckets - 1)]++] = key;
    keys.swap(spare);
  }
  std::vector<double> sorted(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) sorted[i] = ValueOf(keys[i]);
  return sorted;
}

}  // namespace Model
