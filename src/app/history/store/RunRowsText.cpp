/*
 * Writes a run's JSON text by appending to a string, in the order rest, then columns. The row's
 * JSON texts are copied in unparsed, so they must be valid already.
 */
#include <nlohmann/json.hpp>

#include "app/history/store/RunRows.h"
#include "app/result/Keys.h"
#include "bench/RunPhases.h"

namespace History {

namespace {

// `key` is written without escaping and `value` must be JSON text. A length of 1 means only the
// opening brace is there, so no comma is due.
void Member(std::string& out, const char* key, const std::string& value) {
  if (out.size() > 1) out += ',';
  out += '"';
  out += key;
  out += "\":";
  out += value;
}

}  // namespace

std::string JoinRunText(const TRunRow& row) {
  namespace Key = Model::Key;
  // The rest goes in without its own braces: {"a":1} adds "a":1, and an empty {} adds nothing.
  std::string out = "{";
  // The rest holds no key of the columns (SplitRun took those out of it).
  if (row.Rest && row.Rest->size() > 2) out += row.Rest->substr(1, row.Rest->size() - 2);
  if (row.Run) Member(out, Key::kRun, std::to_string(*row.Run));
  if (row.Score) Member(out, Key::kScore, std::to_string(*row.Score));
  // std::to_string would cut the score to six decimals; the library's dump writes enough digits to
  // read the same double back.
  if (row.PreciseScore) Member(out, Key::kPreciseScore, nlohmann::json(*row.PreciseScore).dump());
  if (row.ElapsedTicksMs) Member(out, Key::kElapsedTicksMs, std::to_string(*row.ElapsedTicksMs));
  if (row.ElapsedUs) Member(out, Key::kElapsedUs, std::to_string(*row.ElapsedUs));
  if (row.PhasesUs) {
    std::string phases = "{";
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p)
      Member(phases, Unit1::kRunPhases[p].Name, std::to_string((*row.PhasesUs)[p]));
    Member(out, Key::kPhasesUs, phases + "}");
  }
  if (row.Valid) Member(out, Key::kValid, *row.Valid ? "true" : "false");
  if (row.InvalidReasons) Member(out, Key::kInvalidReasons, *row.InvalidReasons);
  return out + "}";
}

}  // namespace History
