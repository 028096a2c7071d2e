/*
 * Rebuilds a TReport from the JSON that PrintJson writes. Small helpers decide what a missing or
 * null field becomes: a fallback through Value, or an empty optional where absence must stay
 * distinct from zero. The environment, precision and noise sections are rebuilt when they are
 * objects and otherwise left empty. The summary and the precise scores are not read, because
 * printing derives them again from the runs.
 */
#include "app/runner/ReportReader.h"

namespace Runner {

namespace {

using nlohmann::json;

// A missing key and an explicit null both give the fallback, while a value that cannot convert to
// T throws from get. Where T is not spelled out, the fallback's type decides what is read.
template <typename T>
T Value(const json& object, const char* key, T fallback) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? fallback : it->get<T>();
}

// Keeps "not known" apart from a real 0, which Value with a fallback of 0 could not.
template <typename T>
std::optional<T> Optional(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<T>();
}

TRunRecord RunFromJson(const json& run) {
  TRunRecord record;
  record.Score = Value<std::int32_t>(run, "score", 0);
  record.ElapsedTicks = Value<std::uint32_t>(run, "elapsed_ticks_ms", 0);
  record.ElapsedUs = Value<std::int64_t>(run, "elapsed_us", 0);
  if (const auto phases = run.find("phases_us"); phases != run.end()) {
    // Phases are looked up by name, so their order in the JSON does not matter, and one that is
    // missing reads as 0.
    for (std::size_t p = 0; p < kPhaseCount; ++p) {
      record.PhaseUs[p] = Value<std::int64_t>(*phases, Unit1::kRunPhases[p].Name, 0);
    }
  }
  record.InvalidReasons = Value(run, "invalid_reasons", std::vector<std::string>{});
  return record;
}

TEnvironment EnvironmentFromJson(const json& e) {
  TEnvironment environment;
  // Stands in for a missing section, so that every lookup in it falls back. It is a named object
  // because the references below may bind to it and need it alive until the function returns.
  const json none = json::object();
  const json& server = e.contains("x_server") ? e.at("x_server") : none;
  const json& screen = e.contains("screen") ? e.at("screen") : none;
  const json& font = e.contains("font") ? e.at("font") : none;
  const json& cpu = e.contains("cpu") ? e.at("cpu") : none;
  environment.ServerVendor = Value<std::string>(server, "vendor", "");
  environment.ServerRelease = Value(server, "release", 0);
  environment.ScreenWidth = Value(screen, "width", 0);
  environment.ScreenHeight = Value(screen, "height", 0);
  environment.Depth = Value(screen, "depth", 0);
  environment.WindowManager = Value<std::string>(e, "window_manager", "");
  environment.PixelsPerInch = Value(e, "pixels_per_inch", 0);
  environment.FontFamily = Value<std::string>(font, "family", "");
  environment.FontFile = Value<std::string>(font, "file", "");
  environment.CpuModel = Value<std::string>(cpu, "model", "");
  // The fallback is 0L so that the count is read as a long.
  environment.CpuCount = Value(cpu, "count", 0L);
  environment.Kernel = Value<std::string>(e, "kernel", "");
  environment.TimeUtc = Value<std::string>(e, "time_utc", "");
  return environment;
}

// Any name not listed, and also "runs" itself, means that the series ended on its number of runs.
TStop StopFromName(const std::string& name) {
  if (name == "precision") return TStop::Precision;
  if (name == "time") return TStop::Time;
  if (name == "run_limit") return TStop::RunLimit;
  return TStop::Runs;
}

// The warm-up flag is passed in because the JSON keeps it at the top level, outside the precision
// object.
TPrecision PrecisionFromJson(const json& p, bool warmupAutomatic) {
  TPrecision precision;
  precision.GoalPercent = Optional<double>(p, "goal_percent");
  precision.MaxSeconds = Optional<double>(p, "max_time_s");
  precision.WarmupAutomatic = warmupAutomatic;
  precision.Runs = Value(p, "runs", 0);
  precision.Seconds = Value(p, "seconds", 0.0);
  precision.Stop = StopFromName(Value<std::string>(p, "stopped_on", "runs"));
  precision.MedianUs = Value(p, "median_elapsed_us", 0.0);
  // A null or missing interval stays empty, but an object must hold both ends: at throws when one
  // is lacking.
  if (const auto it = p.find("interval_us"); it != p.end() && it->is_object()) {
    precision.IntervalUs =
        Compare::TInterval{it->at("low").get<double>(), it->at("high").get<double>()};
  }
  precision.ReachedPercent = Optional<double>(p, "reached_percent");
  return precision;
}

// The three averages come together or not at all; an object lacking one of them throws.
std::optional<TLoadAverage> LoadFromJson(const json& noise, const char* key) {
  const auto it = noise.find(key);
  if (it == noise.end() || !it->is_object()) return std::nullopt;
  return TLoadAverage{it->at("1m").get<double>(), it->at("5m").get<double>(),
                      it->at("15m").get<double>()};
}

// A missing governor or boost becomes kUnknown, while missing percentages stay empty rather than
// reading as 0 %.
TNoise NoiseFromJson(const json& n) {
  TNoise noise;
  noise.LoadBefore = LoadFromJson(n, "load_average_before");
  noise.LoadAfter = LoadFromJson(n, "load_average_after");
  noise.Governor = Value<std::string>(n, "governor", kUnknown);
  noise.Boost = Value<std::string>(n, "boost", kUnknown);
  noise.CpuCount = Value(n, "cpu_count", 0L);
  noise.OthersPercent = Optional<double>(n, "other_processes_cpu_percent");
  noise.ServerPid = Value(n, "x_server_pid", 0);
  noise.VariationPercent = Optional<double>(n, "variation_percent");
  noise.TrendPercent = Optional<double>(n, "trend_percent");
  noise.Warning = Value<std::string>(n, "warning", "");
  return noise;
}

}  // namespace

TReport ReportFromJson(const json& result) {
  TReport report;
  report.Program = Value<std::string>(result, "program", "kolmira-bench");
  report.Version = Value<std::string>(result, "version", "");
  report.Display = Value<std::string>(result, "display", "");
  report.WarmupRuns = Value(result, "warmup_runs", 0);
  // The one required key: at throws when "runs" is absent.
  for (const json& run : result.at("runs")) report.Runs.push_back(RunFromJson(run));
  // The presence of the key counts, not its value: "valid": false still means that the runs were
  // checked. The verdict itself comes back through the reasons below.
  report.ValidityChecked = result.contains("valid");
  report.InvalidReasons = Value(result, "invalid_reasons", std::vector<std::string>{});
  if (const auto it = result.find("environment"); it != result.end() && it->is_object()) {
    report.Environment = EnvironmentFromJson(*it);
  }
  if (const auto it = result.find("precision"); it != result.end() && it->is_object()) {
    report.Precision = PrecisionFromJson(*it, Value(result, "warmup_automatic", false));
  }
  if (const auto it = result.find("noise"); it != result.end() && it->is_object()) {
    report.Noise = NoiseFromJson(*it);
  }
  return report;
}

}  // namespace Runner
