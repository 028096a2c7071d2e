// Reads one `kolmira-bench --json` result for comparing: each run's time in
// total and per phase, and what the file says about where it was taken.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/runner/compare/Environment.h"

namespace Runner::Compare {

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
  std::optional<TEnvironment> Environment;  // absent in older files
  bool Valid = true;                        // as the runner judged the series
  std::vector<std::string> InvalidReasons;
  std::size_t InvalidRuns = 0;  // runs the runner marked not valid (still compared)
};

// What is wrong with a file, as one line: "FILE: what is wrong".
class TResultError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses `text` as the result named `path`; throws TResultError when it is
// not JSON, not a kolmira-bench result, lacks a field, or has fewer than two
// runs.
TResult ParseResult(const std::string& path, const std::string& text);

// Reads the file at `path` and parses it; throws TResultError also when the
// file cannot be read.
TResult ReadResult(const std::string& path);

}  // namespace Runner::Compare
