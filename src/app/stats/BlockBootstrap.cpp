#include "app/stats/BlockBootstrap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "app/stats/SortedCopy.h"

namespace Model {
namespace {

// The flat-top lag window of Politis and Romano: 1 up to half the
// bandwidth, falling linearly to 0 at it.
double FlatTop(double t) {
  t = std::abs(t);
  if (t <= 0.5) return 1;
  return t <= 1 ? 2 * (1 - t) : 0;
}

// Autocovariances of `values` (divided by n) at lags 0..maxLag.
std::vector<double> Autocovariances(const std::vector<double>& values, std::size_t maxLag) {
  const std::size_t n = values.size();
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / double(n);
  std::vector<double> centred(n);
  for (std::size_t t = 0; t < n; ++t) centred[t] = values[t] - mean;
  std::vector<double> covariance(maxLag + 1, 0);
  for (std::size_t k = 0; k <= maxLag; ++k) {
    double sum = 0;
    for (std::size_t t = k; t < n; ++t) sum += centred[t] * centred[t - k];
    covariance[k] = sum / double(n);
  }
  return covariance;
}

// The first lag m after which `run` autocorrelations in a row stay inside
// the band; the largest lag looked at when none does.
std::size_t CorrelatedLags(const std::vector<double>& covariance, std::size_t run, double band) {
  const std::size_t maxLag = covariance.size() - 1;
  for (std::size_t m = 0; m + run <= maxLag; ++m) {
    bool quiet = true;
    for (std::size_t j = 1; j <= run && quiet; ++j)
      quiet = std::abs(covariance[m + j] / covariance[0]) < band;
    if (quiet) return m;
  }
  return maxLag;
}

struct TBlocks {
  std::size_t Length = 1;
  std::vector<std::size_t> Starts;
  std::size_t PerResample = 1;
};

TBlocks BlocksFor(const std::vector<double>& values, std::size_t length) {
  const std::size_t n = values.size();
  TBlocks blocks;
  blocks.Length = std::clamp<std::size_t>(length, 1, n);
  std::size_t step = 1;
  if (n > kMaxMovingStarts) {
    blocks.Length = std::max(blocks.Length, (n + kMaxBlocks - 1) / kMaxBlocks);
    step = blocks.Length;
  }
  for (std::size_t start = 0; start < n; start += step) blocks.Starts.push_back(start);
  blocks.PerResample = std::max<std::size_t>(1, n / blocks.Length);
  return blocks;
}

struct TGrid {
  std::vector<double> Values;
  bool Exact = true;  // every value of the series is on the grid
};

TGrid GridFor(const std::vector<double>& values) {
  const std::vector<double> sorted = SortedCopy(values);
  TGrid grid;
  grid.Values = sorted;
  grid.Values.erase(std::unique(grid.Values.begin(), grid.Values.end()), grid.Values.end());
  if (grid.Values.size() <= kMaxGrid) return grid;
  grid.Exact = false;
  grid.Values.clear();
  for (std::size_t g = 0; g < kMaxGrid; ++g)
    grid.Values.push_back(sorted[g * (sorted.size() - 1) / (kMaxGrid - 1)]);
  grid.Values.erase(std::unique(grid.Values.begin(), grid.Values.end()), grid.Values.end());
  return grid;
}

constexpr std::size_t kChunk = 8;

std::size_t Padded(std::size_t starts) { return (starts + kChunk - 1) / kChunk * kChunk; }

// For each grid value and block, how many of the block's values are at or
// below it; stored grid value by grid value, so that a resample's count at
// one grid value is one contiguous dot product.
std::vector<float> CountsAtOrBelow(const std::vector<double>& values, const TBlocks& blocks,
                                   const TGrid& grid) {
  const std::size_t starts = blocks.Starts.size();
  const std::size_t stride = Padded(starts);
  std::vector<float> counts(grid.Values.size() * stride, 0);
  std::vector<double> block(blocks.Length);
  for (std::size_t c = 0; c < starts; ++c) {
    for (std::size_t k = 0; k < blocks.Length; ++k)
      block[k] = values[(blocks.Starts[c] + k) % values.size()];
    std::sort(block.begin(), block.end());
    std::size_t below = 0;
    for (std::size_t g = 0; g < grid.Values.size(); ++g) {
      while (below < block.size() && block[below] <= grid.Values[g]) ++below;
      counts[g * stride + c] = float(below);
    }
  }
  return counts;
}

// One resample, given as how often each block was drawn.
class TResample {
 public:
  TResample(const TGrid& grid, const std::vector<float>& counts, std::size_t starts,
            std::size_t stride)
      : Grid(grid), Counts(counts), Starts(starts), Weights(stride, 0.0f) {}

  void Draw(std::mt19937_64& generator, std::size_t blocks) {
    std::fill(Weights.begin(), Weights.end(), 0.0f);
    for (std::size_t k = 0; k < blocks; ++k) Weights[DrawIndex(generator, Starts)] += 1;
  }

  // The rank-th smallest value (from 1) of the resample.
  double OrderStatistic(std::uint32_t rank) const {
    std::size_t low = 0;
    std::size_t high = Grid.Values.size() - 1;
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      if (AtOrBelow(middle) >= rank) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    if (Grid.Exact || low == 0) return Grid.Values[low];
    const double under = AtOrBelow(low - 1);
    const double at = AtOrBelow(low);
    const double share = (double(rank) - under) / (at - under);
    return Grid.Values[low - 1] + share * (Grid.Values[low] - Grid.Values[low - 1]);
  }

 private:
  // A dot product in fixed chunks (the rows are padded to kChunk with
  // zero weights), which the compiler turns into vector instructions. In
  // float, exact: every product and sum is a whole number of runs, far
  // below 2^24 for any series a result file can hold.
  std::uint32_t AtOrBelow(std::size_t g) const {
    const float* row = Counts.data() + g * Weights.size();
    float sums[kChunk] = {};
    for (std::size_t c = 0; c < Weights.size(); c += kChunk)
      for (std::size_t k = 0; k < kChunk; ++k) sums[k] += Weights[c + k] * row[c + k];
    float sum = 0;
    for (float part : sums) sum += part;
    return std::uint32_t(sum);
  }

  const TGrid& Grid;
  const std::vector<float>& Counts;
  std::size_t Starts;
  std::vector<float> Weights;
};

// At most 2 log2(kMaxGrid) dot products of kMaxMovingStarts counts a
// resample (of kMaxBlocks beyond kMaxMovingStarts runs).
std::vector<double> GridMedians(const std::vector<double>& values, const TBlocks& blocks,
                                int resamples, std::mt19937_64& generator) {
  const TGrid grid = GridFor(values);
  const std::vector<float> counts = CountsAtOrBelow(values, blocks, grid);
  TResample resample(grid, counts, blocks.Starts.size(), Padded(blocks.Starts.size()));
  const auto size = std::uint32_t(blocks.PerResample * blocks.Length);
  std::vector<double> medians;
  for (int i = 0; i < resamples; ++i) {
    resample.Draw(generator, blocks.PerResample);
    const double upper = resample.OrderStatistic(size / 2 + 1);
    medians.push_back(size % 2 == 1 ? upper : (resample.OrderStatistic(size / 2) + upper) / 2);
  }
  return medians;
}

}  // namespace

// A 64 x 64 -> 128-bit product (a GCC and Clang extension).
__extension__ using TWide = unsigned __int128;

// Lemire's multiply-and-shift with rejection: uniform, no division in the
// common case, and the same sequence on every standard library.
std::size_t DrawIndex(std::mt19937_64& generator, std::size_t count) {
  const std::uint64_t n = count;
  TWide product = static_cast<TWide>(generator()) * n;
  auto low = static_cast<std::uint64_t>(product);
  if (low < n) {
    const std::uint64_t threshold = (0 - n) % n;
    while (low < threshold) {
      product = static_cast<TWide>(generator()) * n;
      low = static_cast<std::uint64_t>(product);
    }
  }
  return static_cast<std::size_t>(product >> 64);
}

std::size_t BlockLength(const std::vector<double>& values) {
  const std::size_t n = values.size();
  if (n < 10) return 1;
  const double logN = std::log10(double(n));
  const auto run = std::max<std::size_t>(5, std::size_t(std::ceil(std::sqrt(logN))));
  const std::size_t maxLag =
      std::min({n - 1, std::size_t(std::ceil(std::sqrt(double(n)))) + run, std::size_t{64}});
  const std::vector<double> covariance = Autocovariances(values, maxLag);
  if (!(covariance[0] > 0)) return 1;
  const std::size_t lags =
      std::min(2 * CorrelatedLags(covariance, run, 2 * std::sqrt(logN / double(n))), maxLag);
  if (lags == 0) return 1;
  double spectrum = covariance[0];  // at frequency 0, over 2 pi
  double weighted = 0;              // the same, each lag weighted by |k|
  for (std::size_t k = 1; k <= lags; ++k) {
    const double w = FlatTop(double(k) / double(lags));
    spectrum += 2 * w * covariance[k];
    weighted += 2 * w * double(k) * covariance[k];
  }
  const double d = 4.0 / 3.0 * spectrum * spectrum;
  if (!(d > 0)) return 1;
  const double length = std::cbrt(2 * weighted * weighted / d) * std::cbrt(double(n));
  const auto rounded = std::size_t(std::max(1.0, std::round(length)));
  return std::clamp<std::size_t>(rounded, 1, std::max<std::size_t>(1, n / 5));
}

std::vector<double> BootstrapMedians(const std::vector<double>& values, std::size_t blockLength,
                                     int resamples, std::mt19937_64& generator) {
  const TBlocks blocks = BlocksFor(values, blockLength);
  if (resamples < 1) return {};
  return GridMedians(values, blocks, resamples, generator);
}

}  // namespace Model
