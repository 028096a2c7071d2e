// A moving-block bootstrap of one series' median, for runs that are not
// independent: consecutive runs share the machine's state (its load drifts,
// a build starts, the server falls behind), so resampling single runs would
// claim more than the series can show. Blocks of consecutive runs keep that
// dependence inside each resample.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace Model {

// The block length for `values`: the automatic rule of Politis and White
// (2004, with the correction of Patton, Politis and White 2009) for the
// circular block bootstrap, from the autocovariances up to a lag chosen from
// the series (the first lag after which Kn = max(5, sqrt(log10 n)) in a row
// stay inside +-2 sqrt(log10 n / n)), with the flat-top lag window, lags
// looked at up to min(n - 1, sqrt(n) + Kn, 64). Rounded, and kept between 1
// and n / 5 so that a resample joins at least five blocks. 1 for a series
// shorter than 10, for a constant one and for one without correlation.
std::size_t BlockLength(const std::vector<double>& values);

// Upper bounds on the work of BootstrapMedians, whatever the series' length.
inline constexpr std::size_t kMaxMovingStarts = 256;  // beyond: non-overlapping blocks
inline constexpr std::size_t kMaxBlocks = 256;        // of a non-overlapping split
inline constexpr std::size_t kMaxGrid = 1024;         // values the medians are read on

// `resamples` medians of block-bootstrap resamples of `values` (not empty),
// drawing from `generator`. Each resample joins floor(n / b) blocks of b
// consecutive runs (b = blockLength, BlockLength(values) as a rule,
// wrapping around at the end). Up to
// kMaxMovingStarts runs a block may start at any run; beyond, the series is
// cut into at most kMaxBlocks non-overlapping blocks (b grown to
// ceil(n / kMaxBlocks) when it is smaller), so a resample costs no more for
// 100,000 runs than for 256. A resample's median is read from each block's
// count of values at or below each value of a grid: the series' distinct
// values when there are at most kMaxGrid of them (then exactly), else
// kMaxGrid of its order statistics evenly spaced in rank, interpolated
// linearly within a cell.
std::vector<double> BootstrapMedians(const std::vector<double>& values, std::size_t blockLength,
                                     int resamples, std::mt19937_64& generator);

// A uniform index below `count`: the same sequence on every standard
// library (std::uniform_int_distribution's algorithm is not fixed).
std::size_t DrawIndex(std::mt19937_64& generator, std::size_t count);

}  // namespace Model
