#include "app/result/SeriesJson.h"

#include <cmath>
#include <functional>
#include <iterator>

#include "app/result/Keys.h"

namespace Model {
namespace {

using nlohmann::json;

const char* PhaseName(std::size_t timedPhase) { return Unit1::kRunPhases[timedPhase].Name; }

// Three decimals: the microsecond clock tells no more.
double Rounded(double value) { return std::round(value * 1000) / 1000; }

template <typename T>
json OrNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

template <typename T>
std::optional<T> Optional(const json& object, const char* key) {
  const json& value = object.at(key);
  if (value.is_null()) return std::nullopt;
  return value.get<T>();
}

json StatsJson(const TStats& s) {
  return {{Key::Median, s.Median},
          {Key::Min, s.Min},
          {Key::Max, s.Max},
          {Key::Spread, s.Spread},
          {Key::SpreadPercent, s.SpreadPercent}};
}

std::vector<double> ValuesOf(const TSeries& series,
                             const std::function<double(const TRunRecord&)>& field) {
  std::vector<double> values;
  values.reserve(series.Runs.size());
  for (const TRunRecord& run : series.Runs) values.push_back(field(run));
  return values;
}

// ---- the environment

// One entry of the environment at a path of keys, or null when the object
// lacks it; a step of the path that is not an object is a fault.
const json* Entry(const json& environment, std::initializer_list<const char*> path,
                  std::string& name) {
  const json* node = &environment;
  name.clear();
  for (const char* key : path) {
    if (!node->is_object()) {
      throw TFormatError(std::string(Key::Environment) + ": field \"" + name +
                         "\" is not an object");
    }
    name += (name.empty() ? "" : ".") + std::string(key);
    if (!node->contains(key)) return nullptr;
    node = &(*node)[key];
  }
  return node;
}

void ReadText(const json& environment, std::initializer_list<const char*> path,
              std::optional<std::string>& value, bool nullIsNone = false) {
  std::string name;
  const json* node = Entry(environment, path, name);
  if (node == nullptr) return;
  if (nullIsNone && node->is_null()) {
    value = "";
  } else if (node->is_string()) {
    value = node->get<std::string>();
  } else {
    throw TFormatError(std::string(Key::Environment) + ": field \"" + name + "\" is " +
                       node->dump() + ", not text");
  }
}

void ReadCount(const json& environment, std::initializer_list<const char*> path,
               std::optional<std::int64_t>& value) {
  std::string name;
  const json* node = Entry(environment, path, name);
  if (node == nullptr) return;
  const double number = node->is_number() ? node->get<double>() : -1;
  if (!node->is_number() || number < 0 || number > double(kMaxEnvironmentCount) ||
      number != std::floor(number)) {
    throw TFormatError(std::string(Key::Environment) + ": field \"" + name + "\" is " +
                       node->dump() + ", not a whole number from 0 to " +
                       std::to_string(kMaxEnvironmentCount));
  }
  value = std::int64_t(number);
}

template <typename T>
void Put(json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

// ---- runs

json RunJson(std::size_t number, const TRunRecord& r, bool validityChecked) {
  json phases;
  for (std::size_t p = 0; p < kPhaseCount; ++p) phases[PhaseName(p)] = r.PhaseUs[p];
  json run{{Key::Run, number},
           {Key::Score, r.Score},
           {Key::PreciseScore, Rounded(PreciseScore(double(r.ElapsedUs)))},
           {Key::ElapsedTicksMs, r.ElapsedTicks},
           {Key::ElapsedUs, r.ElapsedUs},
           {Key::PhasesUs, phases}};
  if (validityChecked) {
    run[Key::Valid] = r.InvalidReasons.empty();
    run[Key::InvalidReasons] = r.InvalidReasons;
  }
  return run;
}

TRunRecord RunOf(const json& run) {
  TRunRecord r;
  r.Score = run.at(Key::Score).get<std::int32_t>();
  r.ElapsedTicks = run.at(Key::ElapsedTicksMs).get<std::uint32_t>();
  r.ElapsedUs = run.at(Key::ElapsedUs).get<std::int64_t>();
  const json& phases = run.at(Key::PhasesUs);
  for (std::size_t p = 0; p < kPhaseCount; ++p)
    r.PhaseUs[p] = phases.at(PhaseName(p)).get<std::int64_t>();
  if (run.contains(Key::InvalidReasons))
    r.InvalidReasons = run[Key::InvalidReasons].get<std::vector<std::string>>();
  return r;
}

json SummaryJson(const TSeries& series) {
  json phases;
  for (std::size_t p = 0; p < kPhaseCount; ++p) {
    phases[PhaseName(p)] = StatsJson(
        StatsOf(ValuesOf(series, [p](const TRunRecord& r) { return double(r.PhaseUs[p]); })));
  }
  return {
      {Key::Score,
       StatsJson(StatsOf(ValuesOf(series, [](const TRunRecord& r) { return double(r.Score); })))},
      {Key::PreciseScore,
       StatsJson(StatsOf(ValuesOf(
           series, [](const TRunRecord& r) { return PreciseScore(double(r.ElapsedUs)); })))},
      {Key::ElapsedUs, StatsJson(StatsOf(ValuesOf(
                           series, [](const TRunRecord& r) { return double(r.ElapsedUs); })))},
      {Key::PhasesUs, phases}};
}

// ---- precision and noise

json IntervalJson(double low, double high) { return {{Key::Low, low}, {Key::High, high}}; }

const char* StopName(TStop stop) { return Key::StopNames[static_cast<std::size_t>(stop)]; }

TStop StopOf(const std::string& name) {
  for (std::size_t k = 0; k < std::size(Key::StopNames); ++k)
    if (name == Key::StopNames[k]) return static_cast<TStop>(k);
  throw TFormatError(std::string(Key::Precision) + ": field \"" + Key::StoppedOn + "\" is \"" +
                     name + "\", not one of runs, precision, time, run_limit");
}

json PrecisionJson(const TPrecision& p, double score) {
  json object{{Key::GoalPercent, OrNull(p.GoalPercent)},
              {Key::MaxTimeS, OrNull(p.MaxSeconds)},
              {Key::ReachedPercent, OrNull(p.ReachedPercent)},
              {Key::Reached, p.Reached()},
              {Key::StoppedOn, StopName(p.Stop)},
              {Key::Runs, p.Runs},
              {Key::Seconds, p.Seconds},
              {Key::MedianElapsedUs, p.MedianUs},
              {Key::IntervalUs, nullptr},
              {Key::PreciseScore, score},
              {Key::PreciseScoreInterval, nullptr}};
  if (p.IntervalUs) {
    object[Key::IntervalUs] = IntervalJson(p.IntervalUs->Low, p.IntervalUs->High);
    object[Key::PreciseScoreInterval] =
        IntervalJson(PreciseScore(p.IntervalUs->High), PreciseScore(p.IntervalUs->Low));
  }
  return object;
}

TPrecision PrecisionOf(const json& object, bool warmupAutomatic) {
  TPrecision p;
  p.GoalPercent = Optional<double>(object, Key::GoalPercent);
  p.MaxSeconds = Optional<double>(object, Key::MaxTimeS);
  p.ReachedPercent = Optional<double>(object, Key::ReachedPercent);
  p.WarmupAutomatic = warmupAutomatic;
  p.Stop = StopOf(object.at(Key::StoppedOn).get<std::string>());
  p.Runs = object.at(Key::Runs).get<int>();
  p.Seconds = object.at(Key::Seconds).get<double>();
  p.MedianUs = object.at(Key::MedianElapsedUs).get<double>();
  if (const json& interval = object.at(Key::IntervalUs); !interval.is_null())
    p.IntervalUs =
        TInterval{interval.at(Key::Low).get<double>(), interval.at(Key::High).get<double>()};
  return p;
}

json LoadJson(const std::optional<TLoadAverage>& load) {
  if (!load) return nullptr;
  return {{Key::OneMinute, load->One},
          {Key::FiveMinutes, load->Five},
          {Key::FifteenMinutes, load->Fifteen}};
}

std::optional<TLoadAverage> LoadOf(const json& load) {
  if (load.is_null()) return std::nullopt;
  return TLoadAverage{load.at(Key::OneMinute).get<double>(),
                      load.at(Key::FiveMinutes).get<double>(),
                      load.at(Key::FifteenMinutes).get<double>()};
}

json NoiseJson(const TNoise& noise) {
  return {{Key::LoadAverageBefore, LoadJson(noise.LoadBefore)},
          {Key::LoadAverageAfter, LoadJson(noise.LoadAfter)},
          {Key::Governor, noise.Governor},
          {Key::Boost, noise.Boost},
          {Key::CpuCount, noise.CpuCount},
          {Key::OtherProcessesCpuPercent, OrNull(noise.OthersPercent)},
          {Key::XServerPid, noise.ServerPid > 0 ? json(noise.ServerPid) : nullptr},
          {Key::VariationPercent, OrNull(noise.VariationPercent)},
          {Key::TrendPercent, OrNull(noise.TrendPercent)},
          {Key::Warning, noise.Warning.empty() ? json(nullptr) : json(noise.Warning)}};
}

TNoise NoiseOf(const json& object) {
  TNoise noise;
  noise.LoadBefore = LoadOf(object.at(Key::LoadAverageBefore));
  noise.LoadAfter = LoadOf(object.at(Key::LoadAverageAfter));
  noise.Governor = object.at(Key::Governor).get<std::string>();
  noise.Boost = object.at(Key::Boost).get<std::string>();
  noise.CpuCount = object.at(Key::CpuCount).get<long>();
  noise.OthersPercent = Optional<double>(object, Key::OtherProcessesCpuPercent);
  noise.ServerPid = Optional<int>(object, Key::XServerPid).value_or(0);
  noise.VariationPercent = Optional<double>(object, Key::VariationPercent);
  noise.TrendPercent = Optional<double>(object, Key::TrendPercent);
  noise.Warning = Optional<std::string>(object, Key::Warning).value_or("");
  return noise;
}

}  // namespace

void to_json(json& object, const TEnvironment& e) {
  object = json::object();
  json server = json::object();
  Put(server, Key::Vendor, e.ServerVendor);
  Put(server, Key::Release, e.ServerRelease);
  json screen = json::object();
  Put(screen, Key::Width, e.ScreenWidth);
  Put(screen, Key::Height, e.ScreenHeight);
  Put(screen, Key::Depth, e.Depth);
  json font = json::object();
  Put(font, Key::Family, e.FontFamily);
  Put(font, Key::File, e.FontFile);
  json cpu = json::object();
  Put(cpu, Key::CpuModel, e.CpuModel);
  Put(cpu, Key::Count, e.CpuCount);
  object[Key::XServer] = server;
  object[Key::Screen] = screen;
  if (e.WindowManager)
    object[Key::WindowManager] = e.WindowManager->empty() ? json(nullptr) : json(*e.WindowManager);
  Put(object, Key::PixelsPerInch, e.PixelsPerInch);
  object[Key::Font] = font;
  object[Key::Cpu] = cpu;
  Put(object, Key::Kernel, e.Kernel);
  Put(object, Key::TimeUtc, e.TimeUtc);
}

void from_json(const json& object, TEnvironment& e) {
  e = {};
  if (!object.is_object())
    throw TFormatError("field \"" + std::string(Key::Environment) + "\" is not an object");
  ReadText(object, {Key::XServer, Key::Vendor}, e.ServerVendor);
  ReadCount(object, {Key::XServer, Key::Release}, e.ServerRelease);
  ReadCount(object, {Key::Screen, Key::Width}, e.ScreenWidth);
  ReadCount(object, {Key::Screen, Key::Height}, e.ScreenHeight);
  ReadCount(object, {Key::Screen, Key::Depth}, e.Depth);
  ReadText(object, {Key::WindowManager}, e.WindowManager, true);
  ReadCount(object, {Key::PixelsPerInch}, e.PixelsPerInch);
  ReadText(object, {Key::Font, Key::Family}, e.FontFamily);
  ReadText(object, {Key::Font, Key::File}, e.FontFile);
  ReadText(object, {Key::Cpu, Key::CpuModel}, e.CpuModel);
  ReadCount(object, {Key::Cpu, Key::Count}, e.CpuCount);
  ReadText(object, {Key::Kernel}, e.Kernel);
  ReadText(object, {Key::TimeUtc}, e.TimeUtc);
}

void to_json(json& document, const TSeries& series) {
  json runs = json::array();
  for (std::size_t i = 0; i < series.Runs.size(); ++i)
    runs.push_back(RunJson(i + 1, series.Runs[i], series.ValidityChecked));
  document = json{{Key::Program, series.Program}};
  if (!series.Version.empty()) document[Key::Version] = series.Version;
  document[Key::Display] = series.Display;
  document[Key::WarmupRuns] = series.WarmupRuns;
  if (series.Precision) document[Key::WarmupAutomatic] = series.Precision->WarmupAutomatic;
  if (series.ValidityChecked) {
    document[Key::Valid] = series.InvalidReasons.empty();
    document[Key::InvalidReasons] = series.InvalidReasons;
  }
  if (series.Environment) document[Key::Environment] = *series.Environment;
  document[Key::Runs] = std::move(runs);
  document[Key::Summary] = SummaryJson(series);
  if (series.Precision)
    document[Key::Precision] = PrecisionJson(*series.Precision, MedianPreciseScore(series));
  if (series.Noise) document[Key::Noise] = NoiseJson(*series.Noise);
}

void from_json(const json& document, TSeries& series) {
  series = {};
  series.Program = document.at(Key::Program).get<std::string>();
  if (document.contains(Key::Version)) series.Version = document[Key::Version].get<std::string>();
  series.Display = document.at(Key::Display).get<std::string>();
  series.WarmupRuns = document.at(Key::WarmupRuns).get<int>();
  series.ValidityChecked = document.contains(Key::Valid);
  if (series.ValidityChecked)
    series.InvalidReasons = document.at(Key::InvalidReasons).get<std::vector<std::string>>();
  if (document.contains(Key::Environment))
    series.Environment = document[Key::Environment].get<TEnvironment>();
  for (const json& run : document.at(Key::Runs)) series.Runs.push_back(RunOf(run));
  if (document.contains(Key::Precision)) {
    series.Precision =
        PrecisionOf(document[Key::Precision], document.value(Key::WarmupAutomatic, false));
  }
  if (document.contains(Key::Noise)) series.Noise = NoiseOf(document[Key::Noise]);
}

void PrintJson(std::ostream& out, const TSeries& series) {
  out << json(series).dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace Model
