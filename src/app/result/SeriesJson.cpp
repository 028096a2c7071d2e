/*
 * Turns a TSeries into the JSON result document and reads one back, through the to_json and
 * from_json overloads that nlohmann::json finds by argument type. The series level calls one
 * helper per section, and each section's writer and reader must agree on keys and on what null or
 * a missing key means. Figures that follow from the runs (precise scores, rates, the summary) are
 * computed on writing and not read back. Faults in the environment and an unknown stop word throw
 * TFormatError; elsewhere a required key that is missing or of the wrong type raises the JSON
 * library's own exception.
 */
#include "app/result/SeriesJson.h"

#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <string_view>

#include "app/result/Keys.h"
#include "bench/RunWork.h"

namespace Model {
namespace {

using nlohmann::json;

// The name serves as a JSON key, so a phase renamed in kRunPhases can no longer be found in files
// written under the old name, and RunOf then throws.
const char* PhaseName(std::size_t timedPhase) { return Unit1::kRunPhases[timedPhase].Name; }

// Three decimals: the microsecond clock tells no more.
double Rounded(double value) { return std::round(value * 1000) / 1000; }

template <typename T>
json OrNull(const std::optional<T>& value) {
  // Both branches are made json, as the conditional needs one common type. The key is thus written
  // even for an unset value, which Optional counts on.
  return value ? json(*value) : json(nullptr);
}

// The reading side of OrNull: null gives an unset value, but a missing key throws, since at()
// requires it. Where older files may lack the key, the caller tests contains() first.
template <typename T>
std::optional<T> Optional(const json& object, const char* key) {
  const json& value = object.at(key);
  if (value.is_null()) return std::nullopt;
  return value.get<T>();
}

json StatsJson(const TStats& s) {
  return {{Key::kMedian, s.Median},
          {Key::kMin, s.Min},
          {Key::kMax, s.Max},
          {Key::kSpread, s.Spread},
          {Key::kSpreadPercent, s.SpreadPercent}};
}

// Takes one figure from every run, in run order, so that StatsOf can work on plain numbers.
std::vector<double> ValuesOf(const TSeries& series,
                             const std::function<double(const TRunRecord&)>& field) {
  std::vector<double> values;
  values.reserve(series.Runs.size());
  for (const TRunRecord& run : series.Runs) values.push_back(field(run));
  return values;
}

// ---- the environment

// The environment's entries, once for writing and reading: the object they
// sit in (none: the environment itself), their key and their member.
template <typename T>
struct TEntry {
  // Null for an entry that sits directly in the environment. Find and Place both test it before
  // they use it as a key.
  const char* Group;
  const char* Key;
  // A pointer to member, so one table row serves to_json, which reads the field, and from_json,
  // which sets it.
  std::optional<T> TEnvironment::*Member;
};

// A new text field needs a row here and a member in TEnvironment, and is then both written and
// read. The order of rows does not show in the file, as nlohmann::json sorts an object's keys; it
// only decides which of several faults is reported first.
const TEntry<std::string> kTextEntries[] = {
    {Key::kXServer, Key::kVendor, &TEnvironment::ServerVendor},
    {nullptr, Key::kWindowManager, &TEnvironment::WindowManager},
    {Key::kFont, Key::kFamily, &TEnvironment::FontFamily},
    {Key::kFont, Key::kFile, &TEnvironment::FontFile},
    {Key::kCpu, Key::kModel, &TEnvironment::CpuModel},
    {nullptr, Key::kKernel, &TEnvironment::Kernel},
    {nullptr, Key::kTimeUtc, &TEnvironment::TimeUtc},
};

const TEntry<std::int64_t> kCountEntries[] = {
    {Key::kXServer, Key::kRelease, &TEnvironment::ServerRelease},
    {Key::kScreen, Key::kWidth, &TEnvironment::ScreenWidth},
    {Key::kScreen, Key::kHeight, &TEnvironment::ScreenHeight},
    {Key::kScreen, Key::kDepth, &TEnvironment::Depth},
    {nullptr, Key::kPixelsPerInch, &TEnvironment::PixelsPerInch},
    {Key::kCpu, Key::kCount, &TEnvironment::CpuCount},
    {Key::kMemory, Key::kTotalMib, &TEnvironment::MemoryMib},
};

const TEntry<bool> kFlagEntries[] = {
    {Key::kScreen, Key::kCompositing, &TEnvironment::Compositing},
};

// With the name Find builds, a message reads: environment: field "screen.width" is -5, not a whole
// number from 0 to 4294967295.
[[noreturn]] void Refuse(const std::string& name, const std::string& what) {
  throw TFormatError(std::string(Key::kEnvironment) + ": field \"" + name + "\" " + what);
}

// The entry's value in `environment`, or null when the object lacks it; an
// entry's object that is not one is a fault. `name` is its dotted path.
template <typename T>
const json* Find(const json& environment, const TEntry<T>& entry, std::string& name) {
  // The result points into `environment`, so it is valid only as long as that object is. A key
  // that is present with the value null gives a pointer to that null, not nullptr, and the caller
  // decides whether null is allowed.
  const json* node = &environment;
  name.clear();
  if (entry.Group != nullptr) {
    // The const operator[] must not be used with a key that is missing, hence contains() before
    // each lookup. A missing group means its entries were not recorded, which is no fault.
    if (!node->contains(entry.Group)) return nullptr;
    node = &(*node)[entry.Group];
    if (!node->is_object()) Refuse(entry.Group, "is not an object");
    name = std::string(entry.Group) + ".";
  }
  name += entry.Key;
  return node->contains(entry.Key) ? &(*node)[entry.Key] : nullptr;
}

// The non-const operator[] creates what is missing, so the first entry of a group also creates its
// object. A group with no recorded entry therefore does not appear in the file at all.
template <typename T>
json& Place(json& environment, const TEntry<T>& entry) {
  json& group = entry.Group != nullptr ? environment[entry.Group] : environment;
  return group[entry.Key];
}

// A window manager that is not running is null in the file and empty here.
bool NullIsNone(const TEntry<std::string>& entry) {
  // The string_view makes this a comparison of characters; two const char* would be compared by
  // address.
  return std::string_view(entry.Key) == Key::kWindowManager;
}

void ReadText(const json& environment, const TEntry<std::string>& entry, TEnvironment& e) {
  std::string name;
  const json* node = Find(environment, entry, name);
  if (node == nullptr) return;
  if (NullIsNone(entry) && node->is_null()) {
    // Set to empty, not left unset: "no manager runs" is a recorded fact, while a missing key
    // means nobody recorded it. For the other text entries null is refused below.
    e.*entry.Member = "";
  } else if (node->is_string()) {
    e.*entry.Member = node->get<std::string>();
  } else {
    Refuse(name, "is " + node->dump() + ", not text");
  }
}

void ReadCount(const json& environment, const TEntry<std::int64_t>& entry, TEnvironment& e) {
  std::string name;
  const json* node = Find(environment, entry, name);
  if (node == nullptr) return;
  // Read as a double so that 96.0 passes as 96 while 96.5 is refused. The -1 only stands in for a
  // value that is no number, which the next test refuses by its type.
  const double number = node->is_number() ? node->get<double>() : -1;
  if (!node->is_number() || number < 0 || number > double(kMaxEnvironmentCount) ||
      number != std::floor(number)) {
    Refuse(name, "is " + node->dump() + ", not a whole number from 0 to " +
                     std::to_string(kMaxEnvironmentCount));
  }
  // The cast is exact: the range test has passed, and a double holds every whole number up to
  // kMaxEnvironmentCount without loss.
  e.*entry.Member = std::int64_t(number);
}

void ReadFlag(const json& environment, const TEntry<bool>& entry, TEnvironment& e) {
  std::string name;
  const json* node = Find(environment, entry, name);
  if (node == nullptr) return;
  // Only a JSON true or false will do; 0, 1 or null is refused, and a flag that was not recorded
  // has to be left out.
  if (!node->is_boolean()) Refuse(name, "is " + node->dump() + ", not true or false");
  e.*entry.Member = node->get<bool>();
}

// ---- runs

// The parts of a CPU split, once for writing and reading.
constexpr std::pair<const char*, std::optional<std::int64_t> TCpuSplit::*> kCpuParts[] = {
    {Key::kClient, &TCpuSplit::Client},
    {Key::kCpuXServer, &TCpuSplit::Server},
    {Key::kCpuWindowManager, &TCpuSplit::Manager},
    {Key::kLeft, &TCpuSplit::Left},
};

// All four keys are written, null for a part that is not known, so a reader can tell unknown from
// 0 microseconds.
json CpuJson(const TCpuSplit& split) {
  json object;
  for (const auto& [key, member] : kCpuParts) object[key] = OrNull(split.*member);
  return object;
}

// A file written before the split was measured has none: all unknown.
TCpuSplit CpuOf(const json& object) {
  TCpuSplit split;
  for (const auto& [key, member] : kCpuParts) {
    // A part may be missing or null, and both leave it unset. contains() is false on anything that
    // is not an object, so a null in place of the split reads as all unknown too.
    if (object.contains(key)) split.*member = Optional<std::int64_t>(object, key);
  }
  return split;
}

// Per second of `us`; null for a phase that took no measurable time.
json PerSecond(double amount, double us) {
  // For example, 5 objects in 2000 us are 5 * 1e6 / 2000 = 2500 per second. The test also keeps a
  // time of 0 from being divided by.
  return us > 0 ? json(Rounded(amount * 1e6 / us)) : json();
}

// The rates of each phase that does something counted (Preparation does
// not), each rate only where it applies: the tour moves, it fills nothing.
json RatesJson(const std::function<double(std::size_t)>& phaseUs) {
  // Begun as an object, so that it is written as {} and not as null should no phase have an entry.
  // `phaseUs` lets the same code serve one run's times and the summary's medians.
  json rates = json::object();
  for (std::size_t p = 0; p < kPhaseCount; ++p) {
    const Unit1::TPhaseWork work = Unit1::PhaseWork(p);
    if (work.Objects == 0) continue;
    json& phase = rates[PhaseName(p)];
    phase[Key::kObjectsPerS] = PerSecond(double(work.Objects), phaseUs(p));
    if (work.Pixels > 0) phase[Key::kPixelsPerS] = PerSecond(work.Pixels, phaseUs(p));
  }
  return rates;
}

// `number` counts from 1 and is for people reading the file; RunOf ignores it and relies on the
// order of the array.
json RunJson(std::size_t number, const TRunRecord& r, bool validityChecked) {
  json phases;
  json phasesCpu;
  for (std::size_t p = 0; p < kPhaseCount; ++p) {
    phases[PhaseName(p)] = r.Phases[p].Us;
    phasesCpu[PhaseName(p)] = CpuJson(r.Phases[p].Cpu);
  }
  const json rates = RatesJson([&r](std::size_t p) { return double(r.Phases[p].Us); });
  json run{{Key::kRun, number},
           {Key::kScore, r.Score},
           {Key::kPreciseScore, Rounded(PreciseScore(double(r.ElapsedUs)))},
           {Key::kElapsedTicksMs, r.ElapsedTicks},
           {Key::kElapsedUs, r.ElapsedUs},
           {Key::kPhasesUs, phases},
           {Key::kCpuUs, CpuJson(r.Cpu)},
           {Key::kPhasesCpuUs, phasesCpu},
           {Key::kPhasesRates, rates}};
  // The two keys are left out when validity was not checked, so the file does not pass off an
  // unchecked run as a valid one.
  if (validityChecked) {
    run[Key::kValid] = r.InvalidReasons.empty();
    run[Key::kInvalidReasons] = r.InvalidReasons;
  }
  return run;
}

// Score, times and every phase's wall time are required; the CPU splits and the invalid reasons
// may be missing. The run's "valid" is not read, as an empty list of reasons says the same, and
// Checks keeps its defaults because the file does not hold it.
TRunRecord RunOf(const json& run) {
  TRunRecord r;
  r.Score = run.at(Key::kScore).get<std::int32_t>();
  r.ElapsedTicks = run.at(Key::kElapsedTicksMs).get<std::uint32_t>();
  r.ElapsedUs = run.at(Key::kElapsedUs).get<std::int64_t>();
  const json& phases = run.at(Key::kPhasesUs);
  for (std::size_t p = 0; p < kPhaseCount; ++p)
    r.Phases[p].Us = phases.at(PhaseName(p)).get<std::int64_t>();
  if (run.contains(Key::kCpuUs)) r.Cpu = CpuOf(run[Key::kCpuUs]);
  if (run.contains(Key::kPhasesCpuUs)) {
    const json& cpu = run[Key::kPhasesCpuUs];
    for (std::size_t p = 0; p < kPhaseCount; ++p) {
      // A phase missing here keeps an unknown split, unlike its wall time above, which must be
      // present.
      if (cpu.contains(PhaseName(p))) r.Phases[p].Cpu = CpuOf(cpu[PhaseName(p)]);
    }
  }
  if (run.contains(Key::kInvalidReasons))
    r.InvalidReasons = run[Key::kInvalidReasons].get<std::vector<std::string>>();
  return r;
}

// Each figure gets its statistics on its own, so the phases' medians need not add up to the median
// of elapsed_us. CPU splits are given as medians only, without spread.
json SummaryJson(const TSeries& series) {
  json phases;
  json phasesCpu;
  std::array<double, kPhaseCount> medians{};
  for (std::size_t p = 0; p < kPhaseCount; ++p) {
    const TStats wall =
        StatsOf(ValuesOf(series, [p](const TRunRecord& r) { return double(r.Phases[p].Us); }));
    phases[PhaseName(p)] = StatsJson(wall);
    phasesCpu[PhaseName(p)] = CpuJson(MedianSplit(series, p));
    // Kept for the rates below, which are thus the work divided by the phase's median time, not
    // the median of the runs' rates.
    medians[p] = wall.Median;
  }
  const json rates = RatesJson([&medians](std::size_t p) { return medians[p]; });
  return {
      {Key::kScore,
       StatsJson(StatsOf(ValuesOf(series, [](const TRunRecord& r) { return double(r.Score); })))},
      {Key::kPreciseScore,
       StatsJson(StatsOf(ValuesOf(
           series, [](const TRunRecord& r) { return PreciseScore(double(r.ElapsedUs)); })))},
      {Key::kElapsedUs, StatsJson(StatsOf(ValuesOf(
                            series, [](const TRunRecord& r) { return double(r.ElapsedUs); })))},
      {Key::kPhasesUs, phases},
      {Key::kCpuUs, CpuJson(MedianSplit(series, kPhaseCount))},
      {Key::kPhasesCpuUs, phasesCpu},
      {Key::kPhasesRates, rates}};
}

// ---- precision and noise

json IntervalJson(double low, double high) { return {{Key::kLow, low}, {Key::kHigh, high}}; }

// The enum's value is the index into kStopNames: TStop::Time is 2 and gives "time". A TStop value
// added or moved needs the same change in that array.
const char* StopName(TStop stop) { return Key::kStopNames[static_cast<std::size_t>(stop)]; }

// The inverse of StopName: the position of the matching word is cast back to the enum. The words
// listed in the message are written out by hand and must follow kStopNames.
TStop StopOf(const std::string& name) {
  for (std::size_t k = 0; k < std::size(Key::kStopNames); ++k)
    if (name == Key::kStopNames[k]) return static_cast<TStop>(k);
  throw TFormatError(std::string(Key::kPrecision) + ": field \"" + Key::kStoppedOn + "\" is \"" +
                     name + "\", not one of runs, precision, time, run_limit");
}

// `score` is the median of the runs' precise scores, passed in because TPrecision does not hold
// the runs. The two intervals start as null so that their keys exist without an interval too;
// PrecisionOf requires interval_us.
json PrecisionJson(const TPrecision& p, double score) {
  json object{{Key::kGoalPercent, OrNull(p.GoalPercent)},
              {Key::kMaxTimeS, OrNull(p.MaxSeconds)},
              {Key::kReachedPercent, OrNull(p.ReachedPercent)},
              {Key::kReached, p.Reached()},
              {Key::kStoppedOn, StopName(p.Stop)},
              {Key::kRuns, p.Runs},
              {Key::kSeconds, p.Seconds},
              {Key::kMedianElapsedUs, p.MedianUs},
              {Key::kIntervalUs, nullptr},
              {Key::kPreciseScore, score},
              {Key::kPreciseScoreInterval, nullptr}};
  if (p.IntervalUs) {
    object[Key::kIntervalUs] = IntervalJson(p.IntervalUs->Low, p.IntervalUs->High);
    // The ends change places, as a longer time is a lower score. With the numerator 91700000, an
    // interval from 1000000 to 2000000 us becomes scores from 45850 to 91700.
    object[Key::kPreciseScoreInterval] =
        IntervalJson(PreciseScore(p.IntervalUs->High), PreciseScore(p.IntervalUs->Low));
  }
  return object;
}

// `warmupAutomatic` comes from the caller because the file keeps it at the top of the document,
// not in this object. The "reached" key is not read: Reached() works it out again from the goal
// and the percentage.
TPrecision PrecisionOf(const json& object, bool warmupAutomatic) {
  TPrecision p;
  p.GoalPercent = Optional<double>(object, Key::kGoalPercent);
  p.MaxSeconds = Optional<double>(object, Key::kMaxTimeS);
  p.ReachedPercent = Optional<double>(object, Key::kReachedPercent);
  p.WarmupAutomatic = warmupAutomatic;
  p.Stop = StopOf(object.at(Key::kStoppedOn).get<std::string>());
  p.Runs = object.at(Key::kRuns).get<int>();
  p.Seconds = object.at(Key::kSeconds).get<double>();
  p.MedianUs = object.at(Key::kMedianElapsedUs).get<double>();
  if (const json& interval = object.at(Key::kIntervalUs); !interval.is_null())
    p.IntervalUs =
        TInterval{interval.at(Key::kLow).get<double>(), interval.at(Key::kHigh).get<double>()};
  return p;
}

// The load averages before and after the series are separate, so either may be null while the
// other is known.
json LoadJson(const std::optional<TLoadAverage>& load) {
  if (!load) return nullptr;
  return {{Key::kOneMinute, load->One},
          {Key::kFiveMinutes, load->Five},
          {Key::kFifteenMinutes, load->Fifteen}};
}

std::optional<TLoadAverage> LoadOf(const json& load) {
  if (load.is_null()) return std::nullopt;
  return TLoadAverage{load.at(Key::kOneMinute).get<double>(),
                      load.at(Key::kFiveMinutes).get<double>(),
                      load.at(Key::kFifteenMinutes).get<double>()};
}

// Two fields mark "none" without an optional: a ServerPid of 0 and an empty Warning. Both are
// written as null, and NoiseOf turns null back into 0 and empty.
json NoiseJson(const TNoise& noise) {
  return {{Key::kLoadAverageBefore, LoadJson(noise.LoadBefore)},
          {Key::kLoadAverageAfter, LoadJson(noise.LoadAfter)},
          {Key::kGovernor, noise.Governor},
          {Key::kBoost, noise.Boost},
          {Key::kCpuCount, noise.CpuCount},
          {Key::kOtherProcessesCpuPercent, OrNull(noise.OthersPercent)},
          {Key::kXServerPid, noise.ServerPid > 0 ? json(noise.ServerPid) : nullptr},
          {Key::kVariationPercent, OrNull(noise.VariationPercent)},
          {Key::kTrendPercent, OrNull(noise.TrendPercent)},
          {Key::kWarning, noise.Warning.empty() ? json(nullptr) : json(noise.Warning)}};
}

// Every key must be present, with null where a value may be unknown. The governor and boost are
// plain text and may not be null; their unknown is the word in kUnknown.
TNoise NoiseOf(const json& object) {
  TNoise noise;
  noise.LoadBefore = LoadOf(object.at(Key::kLoadAverageBefore));
  noise.LoadAfter = LoadOf(object.at(Key::kLoadAverageAfter));
  noise.Governor = object.at(Key::kGovernor).get<std::string>();
  noise.Boost = object.at(Key::kBoost).get<std::string>();
  noise.CpuCount = object.at(Key::kCpuCount).get<long>();
  noise.OthersPercent = Optional<double>(object, Key::kOtherProcessesCpuPercent);
  noise.ServerPid = Optional<int>(object, Key::kXServerPid).value_or(0);
  noise.VariationPercent = Optional<double>(object, Key::kVariationPercent);
  noise.TrendPercent = Optional<double>(object, Key::kTrendPercent);
  noise.Warning = Optional<std::string>(object, Key::kWarning).value_or("");
  return noise;
}

// Pairs with the value_or("") in VerificationOf: an empty name means no picture was saved, and the
// file says so with null.
json FileOrNull(const std::string& file) { return file.empty() ? json(nullptr) : json(file); }

TVerification VerificationOf(const json& object) {
  TVerification verification;
  verification.Ms = object.at(Key::kVerificationMs).get<double>();
  verification.Depth = object.at(Key::kDepth).get<int>();
  // Files from before the run could be made again hold no count: one run.
  verification.Runs = object.contains(Key::kRuns) ? object.at(Key::kRuns).get<int>() : 1;
  for (const json& point : object.at(Key::kPoints)) {
    // The values are given by position, so they must keep the order of TVerificationPoint's
    // members; Picture and Difference are both strings, and the compiler would not notice them
    // swapped.
    verification.Points.push_back({point.at(Key::kAfter).get<std::string>(),
                                   point.at(Key::kDifferingPixels).get<std::int64_t>(),
                                   Optional<std::string>(point, Key::kPicture).value_or(""),
                                   Optional<std::string>(point, Key::kDifference).value_or("")});
  }
  return verification;
}

}  // namespace

json VerificationJson(const TVerification& verification) {
  // Made an array at once, so that a verification without points is written as [] and not as null.
  json points = json::array();
  for (const TVerificationPoint& point : verification.Points) {
    points.push_back({{Key::kAfter, point.After},
                      {Key::kDifferingPixels, point.DifferingPixels},
                      {Key::kPicture, FileOrNull(point.Picture)},
                      {Key::kDifference, FileOrNull(point.Difference)}});
  }
  return {{Key::kVerificationMs, verification.Ms},
          {Key::kDepth, verification.Depth},
          {Key::kRuns, verification.Runs},
          {Key::kPoints, std::move(points)}};
}

void to_json(json& object, const TEnvironment& e) {
  // An environment with nothing recorded is thus written as {}, which from_json accepts; a null it
  // would refuse.
  object = json::object();
  for (const auto& entry : kTextEntries) {
    const std::optional<std::string>& value = e.*entry.Member;
    if (value)
      Place(object, entry) = NullIsNone(entry) && value->empty() ? json(nullptr) : json(*value);
  }
  for (const auto& entry : kCountEntries)
    if (const auto& value = e.*entry.Member) Place(object, entry) = *value;
  // The condition tests whether the optional is set, not the flag in it, so a recorded false is
  // written as well.
  for (const auto& entry : kFlagEntries)
    if (const auto& value = e.*entry.Member) Place(object, entry) = *value;
}

void from_json(const json& object, TEnvironment& e) {
  // Clears what the object held before, so an entry the file lacks ends up unset and does not keep
  // an earlier value. After a throw, the entries read up to then stay set.
  e = {};
  if (!object.is_object())
    throw TFormatError("field \"" + std::string(Key::kEnvironment) + "\" is not an object");
  for (const auto& entry : kTextEntries) ReadText(object, entry, e);
  for (const auto& entry : kCountEntries) ReadCount(object, entry, e);
  for (const auto& entry : kFlagEntries) ReadFlag(object, entry, e);
}

// Program, display, warmup_runs, runs and summary are written for every series. The other keys
// appear only when there is something to say, and from_json reads a missing one as empty, unset or
// not checked.
void to_json(json& document, const TSeries& series) {
  json runs = json::array();
  for (std::size_t i = 0; i < series.Runs.size(); ++i)
    runs.push_back(RunJson(i + 1, series.Runs[i], series.ValidityChecked));
  document = json{{Key::kProgram, series.Program}};
  if (!series.Id.empty()) document[Key::kId] = series.Id;
  if (!series.Label.empty()) document[Key::kLabel] = series.Label;
  if (!series.Version.empty()) document[Key::kVersion] = series.Version;
  document[Key::kDisplay] = series.Display;
  document[Key::kWarmupRuns] = series.WarmupRuns;
  // Held in TPrecision but written beside warmup_runs, so a series without precision says nothing
  // about it.
  if (series.Precision) document[Key::kWarmupAutomatic] = series.Precision->WarmupAutomatic;
  if (series.ValidityChecked) {
    document[Key::kValid] = series.InvalidReasons.empty();
    document[Key::kInvalidReasons] = series.InvalidReasons;
  }
  if (series.Environment) document[Key::kEnvironment] = *series.Environment;
  document[Key::kRuns] = std::move(runs);
  document[Key::kSummary] = SummaryJson(series);
  if (series.Precision)
    document[Key::kPrecision] = PrecisionJson(*series.Precision, MedianPreciseScore(series));
  if (series.Noise) document[Key::kNoise] = NoiseJson(*series.Noise);
  if (series.Verification) document[Key::kVerification] = VerificationJson(*series.Verification);
}

// Derived sections such as "summary" are skipped, and keys it does not know are ignored. The
// series is reset first, and a fault in any section leaves it partly filled.
void from_json(const json& document, TSeries& series) {
  series = {};
  series.Id = document.value(Key::kId, std::string());
  series.Label = document.value(Key::kLabel, std::string());
  series.Program = document.at(Key::kProgram).get<std::string>();
  if (document.contains(Key::kVersion)) series.Version = document[Key::kVersion].get<std::string>();
  series.Display = document.at(Key::kDisplay).get<std::string>();
  series.WarmupRuns = document.at(Key::kWarmupRuns).get<int>();
  // It is the presence of "valid" that counts, not its value: a file with "valid": false and an
  // empty list of reasons reads as valid. Once the key is there, invalid_reasons is required.
  series.ValidityChecked = document.contains(Key::kValid);
  if (series.ValidityChecked)
    series.InvalidReasons = document.at(Key::kInvalidReasons).get<std::vector<std::string>>();
  if (document.contains(Key::kEnvironment))
    series.Environment = document[Key::kEnvironment].get<TEnvironment>();
  for (const json& run : document.at(Key::kRuns)) series.Runs.push_back(RunOf(run));
  if (document.contains(Key::kPrecision)) {
    // A missing warmup_automatic means false. Without a "precision" object the flag is not read,
    // as there is nowhere to keep it.
    series.Precision =
        PrecisionOf(document[Key::kPrecision], document.value(Key::kWarmupAutomatic, false));
  }
  if (document.contains(Key::kNoise)) series.Noise = NoiseOf(document[Key::kNoise]);
  if (document.contains(Key::kVerification))
    series.Verification = VerificationOf(document[Key::kVerification]);
}

void PrintJson(std::ostream& out, const TSeries& series) {
  // Indented by two spaces, with UTF-8 text left as it is. The replace handler puts U+FFFD for
  // bytes that are not valid UTF-8, for instance in a label; the default handler would throw and
  // the result would not be printed.
  out << json(series).dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

}  // namespace Model
