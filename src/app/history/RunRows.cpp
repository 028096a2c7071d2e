/*
 * Splits a run's JSON into typed fields plus a text of what is left, and joins them again.
 * SplitRun works on its own copy: a value that fits its field is taken out of the object, so
 * whatever remains, unknown keys and values of an unexpected type alike, goes into Rest. JoinRun
 * starts from Rest and puts the typed fields back.
 */
#include "app/history/RunRows.h"

#include <limits>

namespace History {

namespace {

using nlohmann::json;

const char* PhaseName(std::size_t phase) { return Unit1::kRunPhases[phase].Name; }

// The library stores unsigned numbers apart, up to 2^64 - 1; one above 2^63 - 1 would change its
// value in an int64, so it is left for Rest.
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

// A whole number such as 12 is not taken here: it stays in Rest and so comes back as an integer,
// not as 12.0.
std::optional<double> TakeReal(json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_float()) return std::nullopt;
  const auto value = it->get<double>();
  object.erase(it);
  return value;
}

// All or nothing: the object must hold exactly the known phases, each an int64. Equal size and
// every name found mean there is no extra key to lose, and the erase waits until all are read.
std::optional<std::array<std::int64_t, Runner::kPhaseCount>> TakePhases(json& object) {
  const auto it = object.find("phases_us");
  if (it == object.end() || !it->is_object() || it->size() != Runner::kPhaseCount) {
    return std::nullopt;
  }
  std::array<std::int64_t, Runner::kPhaseCount> phases{};
  for (std::size_t p = 0; p < Runner::kPhaseCount; ++p) {
    const auto phase = it->find(PhaseName(p));
    if (phase == it->end() || !IsInt64(*phase)) return std::nullopt;
    phases[p] = phase->get<std::int64_t>();
  }
  object.erase(it);
  return phases;
}

std::string Text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

TRunRow SplitRun(json run) {
  TRunRow row;
  row.Run = TakeInt(run, "run");
  row.Score = TakeInt(run, "score");
  row.PreciseScore = TakeReal(run, "precise_score");
  row.ElapsedTicksMs = TakeInt(run, "elapsed_ticks_ms");
  row.ElapsedUs = TakeInt(run, "elapsed_us");
  row.PhasesUs = TakePhases(run);
  if (const auto it = run.find("valid"); it != run.end() && it->is_boolean()) {
    row.Valid = it->get<bool>();
    run.erase(it);
  }
  if (const auto it = run.find("invalid_reasons"); it != run.end() && it->is_array()) {
    row.InvalidReasons = Text(*it);
    run.erase(it);
  }
  if (!run.empty()) row.Rest = Text(run);
  return row;
}

json JoinRun(const TRunRow& row) {
  // A key left in Rest has no typed field set, so the assignments below do not overwrite it.
  json run = row.Rest ? json::parse(*row.Rest) : json::object();
  if (row.Run) run["run"] = *row.Run;
  if (row.Score) run["score"] = *row.Score;
  if (row.PreciseScore) run["precise_score"] = *row.PreciseScore;
  if (row.ElapsedTicksMs) run["elapsed_ticks_ms"] = *row.ElapsedTicksMs;
  if (row.ElapsedUs) run["elapsed_us"] = *row.ElapsedUs;
  if (row.PhasesUs) {
    json phases = json::object();
    for (std::size_t p = 0; p < Runner::kPhaseCount; ++p) phases[PhaseName(p)] = (*row.PhasesUs)[p];
    run["phases_us"] = phases;
  }
  if (row.Valid) run["valid"] = *row.Valid;
  if (row.InvalidReasons) run["invalid_reasons"] = json::parse(*row.InvalidReasons);
  return run;
}

}  // namespace History
