// Parses a result document event by event, keeping only the values compare
// uses: a file of 100,000 runs then costs their times, not a tree of every
// value in it (which takes some six times the file's size), and a file
// made of other values (a long list elsewhere) costs nothing to skip.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace Runner::Compare {

struct TDocument {
  // The fields compare reads, as the file has them: "program", "version",
  // "valid", "invalid_reasons", the known entries of "environment", and
  // "runs" (an empty list: its elements go to the callback; or whatever
  // the file has there when it is not a list). Null: the file is not an
  // object.
  nlohmann::json Root;
  std::size_t RunCount = 0;  // the elements of "runs"
  // Empty, or why the parse stopped, naming where: "not JSON (syntax error
  // at line 3, column 3)", "run 2: field \"elapsed_us\" is out of range
  // (1e999)".
  std::string Error;
};

using TRunSink = std::function<void(std::size_t index, nlohmann::json&& run)>;

// Parses `text`; each element of "runs" goes to `sink` once complete, with
// only its fields "elapsed_us", "phases_us" (the phases), "score" and
// "valid".
TDocument ReadDocument(const std::string& text, const TRunSink& sink);

}  // namespace Runner::Compare
