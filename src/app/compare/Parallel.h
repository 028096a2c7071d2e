// Independent pieces of compare's work (the files, the measures) spread
// over a few threads: each piece reads only its own inputs and draws from
// its own generator, so the results are the same as one after the other.
#pragma once

#include <algorithm>
#include <cstddef>
#include <future>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Runner::Compare {

// The most pieces run at once: a few, as compare has a few files and
// measures, and the machine is often shared with the benchmark's own runs.
inline std::size_t ParallelWidth() {
  constexpr std::size_t kMost = 6;
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMost);
}

// work(0), ..., work(count - 1), at most ParallelWidth() at a time, in
// order. An exception from a piece is rethrown, the lowest index's first,
// once the pieces started with it have ended; later pieces are not started.
template <typename TWork>
auto InParallel(std::size_t count, const TWork& work) {
  using TValue = decltype(work(std::size_t{}));
  std::vector<TValue> values;
  values.reserve(count);
  const std::size_t width = ParallelWidth();
  for (std::size_t first = 0; first < count; first += width) {
    std::vector<std::future<TValue>> wave;
    for (std::size_t i = first; i < std::min(count, first + width); ++i) {
      const auto piece = [&work, i] { return work(i); };
      try {
        wave.push_back(std::async(std::launch::async, piece));
      } catch (const std::system_error&) {
        // No thread to be had (a process limit): this piece runs here.
        wave.push_back(std::async(std::launch::deferred, piece));
      }
    }
    for (std::future<TValue>& piece : wave) values.push_back(piece.get());
  }
  return values;
}

}  // namespace Runner::Compare
