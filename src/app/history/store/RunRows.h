// A result's runs as the store keeps them: one row each, its measured
// figures in columns (so that queries over runs need no JSON), and whatever
// else the run object holds kept beside them as JSON text. Splitting a run
// and joining it again gives back an object equal to the one split: a field
// of the expected kind goes into its column, anything else (an unknown
// field, a figure of another kind) stays in the rest.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/result/RunRecord.h"

namespace History {

struct TRunRow {
  std::optional<std::int64_t> Run;    // "run"
  std::optional<std::int64_t> Score;  // "score"
  std::optional<double> PreciseScore;
  std::optional<std::int64_t> ElapsedTicksMs;
  std::optional<std::int64_t> ElapsedUs;
  // "phases_us", when it holds exactly the run's phases, each a whole number.
  std::optional<std::array<std::int64_t, Model::kPhaseCount>> PhasesUs;
  std::optional<bool> Valid;
  std::optional<std::string> InvalidReasons;  // the array, as JSON text
  std::optional<std::string> Rest;            // the other fields, as a JSON object's text
};

// `run` must be a JSON object.
TRunRow SplitRun(nlohmann::json run);
nlohmann::json JoinRun(const TRunRow& row);
// JoinRun(row) as compact JSON text, written directly: the reasons and the
// rest are JSON text already, so a run costs no parse (RunRowsText.cpp).
std::string JoinRunText(const TRunRow& row);

}  // namespace History
