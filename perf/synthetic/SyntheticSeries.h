// The series the store programs generate: runs as the runner records them,
// from their microseconds alone, in a valid series of one version and
// display, as the JSON object --json prints.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/result/SeriesJson.h"
#include "bench/Score.h"

namespace Perf {

// A run of `us` microseconds: the tick's whole milliseconds, the score they
// give, and six equal phases.
inline Model::TRunRecord SyntheticRun(std::int64_t us) {
  Model::TRunRecord run;
  run.ElapsedUs = us;
  run.ElapsedTicks = static_cast<std::uint32_t>(us / 1000);
  run.Score = Bench::ScoreFor(run.ElapsedTicks);
  for (auto& phase : run.Phases) phase.Us = us / 6;
  return run;
}

// A valid series with no runs yet, after two warm-up runs.
inline Model::TSeries SyntheticSeries() {
  Model::TSeries series;
  series.Version = "1.0.0";
  series.Display = ":1";
  series.WarmupRuns = 2;
  series.ValidityChecked = true;
  return series;
}

inline nlohmann::json SyntheticJson(const Model::TSeries& series) {
  std::ostringstream out;
  Model::PrintJson(out, series);
  return nlohmann::json::parse(out.str());
}

}  // namespace Perf
