// Reads one `kolmira-bench --json` result for comparing: each run's time in
// total and per phase, and what the file says about where it was taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/compare/DocumentReader.h"
#include "app/compare/EnvironmentLabels.h"
#include "app/result/RunRecord.h"

namespace Runner::Compare {

// The largest result file read: what 100,000 runs (the runner's most) weigh
// as it writes them, some 175 MB with each run's CPU split and rates, and
// room for reasons on every run. Anything larger, or a stream that does not
// end, is refused.
inline constexpr std::size_t kMaxResultFileBytes = std::size_t(256) << 20;

// The longest run (and so phase) a file may record: an hour, in
// microseconds. A run takes some 60 ms; anything near this is not a
// measurement.
inline constexpr std::int64_t kMaxRunUs = 3'600'000'000;

// One measure (a phase, or the total) over the runs, in milliseconds.
struct TSeries {
  std::string Name;
  std::vector<double> Ms;
};

struct TResult {
  std::string Path;
  std::string Program;            // "kolmira-bench", or the floor replica sharing its format
  std::vector<TSeries> Measures;  // the phases in run order, then "total"
  std::optional<double> MedianScore;
  std::optional<TEnvironmentLabels> Environment;  // absent in older files
  bool Valid = true;                              // as the runner judged the series
  std::vector<std::string> InvalidReasons;
  std::size_t InvalidRuns = 0;  // runs the runner marked not valid (still compared)
  // The runner's medians of whose CPU time it was: each phase's, then the
  // run's; all unknown in a file from before they were measured.
  std::array<Model::TCpuSplit, Model::kPhaseCount + 1> Split{};
  // The runs of each series when this result pools several (in the order
  // their runs follow each other in Measures); empty for one series.
  std::vector<std::size_t> SeriesRuns;

  std::size_t SeriesCount() const { return SeriesRuns.empty() ? 1 : SeriesRuns.size(); }
};

// What is wrong with a file, as one line: "FILE: what is wrong".
class TResultError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a result is read for: its runs compared with another's runs, which
// takes two at least, or its median as one of several series a side
// (Comparison.h), which one run gives.
enum class TReadFor { Runs, SeriesMedian };

// The fewest runs a result read for `readFor` may have.
std::size_t FewestRuns(TReadFor readFor);

// Parses `text` as the result named `path`; throws TResultError when it is
// not JSON, not a kolmira-bench result, lacks a field, has fewer runs than
// `readFor` takes, or has a number out of range or of the wrong kind: times are whole
// microseconds from 0 to kMaxRunUs, a run's above 0 and at least the sum of
// its phases; scores are whole numbers in the runner's range. The error
// names the run and the field.
TResult ParseResult(const std::string& path, const std::string& text,
                    TReadFor readFor = TReadFor::Runs);

// A result whose runs are read from elsewhere than its text (the history
// store keeps them in columns): `documentText` is the result's text without
// its runs, and `feed` hands each run to the sink in order, as ReadDocument
// would have read it from the file. Checked and read as ParseResult reads
// the file whole, with the same errors, so the two give equal results.
TResult ResultOfRuns(const std::string& path, const std::string& documentText,
                     const std::function<void(const TRunSink&)>& feed,
                     TReadFor readFor = TReadFor::Runs);

// Reads the file at `path` (at most kMaxResultFileBytes) and parses it;
// throws TResultError also when the file cannot be read or is larger.
TResult ReadResult(const std::string& path, TReadFor readFor = TReadFor::Runs);

}  // namespace Runner::Compare
