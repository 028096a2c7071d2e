/*
 * Moves a run between its JSON object and a row of columns. SplitRun takes each field of the
 * expected kind out of its own copy of the object, and what is left becomes the rest; JoinRun
 * starts from the rest and puts the columns back. A field must be erased exactly when its column
 * is set, or joining would lose it or hold it twice.
 */
#include "app/history/store/RunRows.h"

#include <limits>

#include "app/result/Keys.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

// A phase's place in the array is its place in kRunPhases, for splitting and joining alike.
const char* PhaseName(std::size_t phase) { return Unit1::kRunPhases[phase].Name; }

// The JSON library keeps whole numbers as signed or unsigned. A signed one fits as it is; an
// unsigned one fits up to 2^63 - 1, and 2^63 stays in the rest.
bool IsInt64(const json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return true;
  return value.is_number_unsigned() &&
         value.get<std::uint64_t>() <=
             static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

// Takes `key` out of `object` when it is a whole number an int64 holds.
std::optional<std::int64_t> TakeInt(json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !IsInt64(*it)) return std::nullopt;
  const auto value = it->get<std::int64_t>();
  object.erase(it);
  return value;
}

std::optional<double> TakeReal(json& object, const char* key) {
  const auto it = object.find(key);
  // Only a number stored as floating point is taken: a 3 stays in the rest, so it joins again as 3
  // and not as 3.0.
  if (it == object.end() || !it->is_number_float()) return std::nullopt;
  const auto value = it->get<double>();
  object.erase(it);
  return value;
}

std::optional<std::array<std::int64_t, Model::kPhaseCount>> TakePhases(json& object) {
  const auto it = object.find(Key::kPhasesUs);
  // The right count and every name found below together mean that no unknown phase is present.
  if (it == object.end() || !it->is_object() || it->size() != Model::kPhaseCount) {
    return std::nullopt;
  }
  std::array<std::int64_t, Model::kPhaseCount> phases{};
  for (std::size_t p = 0; p < Model::kPhaseCount; ++p) {
    const auto phase = it->find(PhaseName(p));
    if (phase == it->end() || !IsInt64(*phase)) return std::nullopt;
    phases[p] = phase->get<std::int64_t>();
  }
  // Erased only once every phase is read, so a failure above leaves the whole object for the rest.
  object.erase(it);
  return phases;
}

std::string Text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

TRunRow SplitRun(json run) {
  TRunRow row;
  row.Run = TakeInt(run, Key::kRun);
  row.Score = TakeInt(run, Key::kScore);
  row.PreciseScore = TakeReal(run, Key::kPreciseScore);
  row.ElapsedTicksMs = TakeInt(run, Key::kElapsedTicksMs);
  row.ElapsedUs = TakeInt(run, Key::kElapsedUs);
  row.PhasesUs = TakePhases(run);
  if (const auto it = run.find(Key::kValid); it != run.end() && it->is_boolean()) {
    row.Valid = it->get<bool>();
    run.erase(it);
  }
  if (const auto it = run.find(Key::kInvalidReasons); it != run.end() && it->is_array()) {
    row.InvalidReasons = Text(*it);
    run.erase(it);
  }
  // No rest is kept when the columns took everything; JoinRun then starts from an empty object.
  if (!run.empty()) row.Rest = Text(run);
  return row;
}

json JoinRun(const TRunRow& row) {
  json run = row.Rest ? json::parse(*row.Rest) : json::object();
  if (row.Run) run[Key::kRun] = *row.Run;
  if (row.Score) run[Key::kScore] = *row.Score;
  if (row.PreciseScore) run[Key::kPreciseScore] = *row.PreciseScore;
  if (row.ElapsedTicksMs) run[Key::kElapsedTicksMs] = *row.ElapsedTicksMs;
  if (row.ElapsedUs) run[Key::kElapsedUs] = *row.ElapsedUs;
  if (row.PhasesUs) {
    json phases = json::object();
    for (std::size_t p = 0; p < Model::kPhaseCount; ++p) phases[PhaseName(p)] = (*row.PhasesUs)[p];
    run[Key::kPhasesUs] = phases;
  }
  if (row.Valid) run[Key::kValid] = *row.Valid;
  if (row.InvalidReasons) run[Key::kInvalidReasons] = json::parse(*row.InvalidReasons);
  return run;
}

}  // namespace History
