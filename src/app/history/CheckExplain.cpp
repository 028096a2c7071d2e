/*
 * Collects what may account for a check's verdict and turns it into lines of text. Explain draws
 * on three sources: the comparison for the phases that moved, the baseline for CPU times, and the
 * stored documents for version changes and the machine's load. ExplanationLines then works from
 * the finished TExplanation alone, without the store. A figure that was not recorded stays an
 * empty optional all the way through and is printed as "unknown", so it is never mistaken for
 * zero.
 */
#include "app/history/CheckExplain.h"

#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>

#include "app/history/HistoryCompare.h"
#include "app/history/store/MachineKey.h"
#include "app/io/Printable.h"
#include "app/result/Keys.h"
#include "app/stats/Statistics.h"

namespace History {

namespace Compare = Runner::Compare;
using nlohmann::json;

namespace {

// Pairs each printed name with the member that holds its time, so CpuMoves can treat them all in
// one loop; a further row here is enough to add another.
constexpr std::pair<const char*, std::optional<std::int64_t> Model::TCpuSplit::*> kWhose[] = {
    {"client", &Model::TCpuSplit::Client},
    {"X server", &Model::TCpuSplit::Server},
    {"window manager", &Model::TCpuSplit::Manager},
};

std::optional<double> MedianOf(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  return Model::Median(values);
}

// A missing key and a value that is no number both give none, so an odd document costs one figure
// and not the whole explanation.
std::optional<double> Number(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_number() ? std::optional(it->get<double>()) : std::nullopt;
}

// Each figure is read by itself, so one that is missing does not hide the others. A document
// without a noise object leaves all three empty.
TConditions ConditionsOf(const json& document) {
  TConditions conditions;
  const auto noise = document.find(Model::Key::kNoise);
  if (noise == document.end() || !noise->is_object()) return conditions;
  if (const auto load = noise->find(Model::Key::kLoadAverageBefore);
      load != noise->end() && load->is_object()) {
    conditions.Load = Number(*load, Model::Key::kOneMinute);
  }
  conditions.OthersPercent = Number(*noise, Model::Key::kOtherProcessesCpuPercent);
  conditions.VariationPercent = Number(*noise, Model::Key::kVariationPercent);
  return conditions;
}

// Each median is taken over the series that recorded that figure, so the three can rest on
// different numbers of series: if one of five lacks its load, the load's median uses four and the
// variation's still five.
TConditions MedianConditions(const std::vector<TConditions>& all) {
  std::vector<double> load;
  std::vector<double> others;
  std::vector<double> variation;
  for (const TConditions& c : all) {
    if (c.Load) load.push_back(*c.Load);
    if (c.OthersPercent) others.push_back(*c.OthersPercent);
    if (c.VariationPercent) variation.push_back(*c.VariationPercent);
  }
  // Filled by position, so the order here must follow that of the fields in TConditions.
  return {MedianOf(load), MedianOf(others), MedianOf(variation)};
}

// Uses the entry at kPhaseCount, the one for the whole run, and turns microseconds into
// milliseconds: 12500 becomes 12.5. A part is dropped only when neither the level nor the target
// knows it; when one side does, the other is shown as unknown.
std::vector<TCpuMove> CpuMoves(const TBaseline& baseline) {
  std::vector<TCpuMove> moves;
  for (const auto& [whose, member] : kWhose) {
    std::vector<double> level;
    for (const TLevelSeries& series : baseline.Level)
      if (const auto us = series.Result.Split[Model::kPhaseCount].*member)
        level.push_back(*us / 1e3);
    const auto target = baseline.Target.Result.Split[Model::kPhaseCount].*member;
    if (level.empty() && !target) continue;
    moves.push_back({whose, MedianOf(level),
                     target ? std::optional(static_cast<double>(*target) / 1e3) : std::nullopt});
  }
  return moves;
}

std::string ValueText(const json& value) {
  return value.is_null() ? "unknown" : value.is_string() ? value.get<std::string>() : value.dump();
}

// Version changes between consecutive series from the level's first to
// the target, each series' document read once.
std::vector<TVersionEvent> Events(TStore& store, const TBaseline& baseline,
                                  std::vector<TConditions>& levelConditions) {
  std::vector<TVersionEvent> events;
  // With an empty level the walk starts at the target itself, so there is no earlier series to
  // differ from and no event arises.
  const std::int64_t from =
      baseline.Level.empty() ? baseline.Target.Series.Id : baseline.Level.front().Series.Id;
  std::set<std::int64_t> inLevel;
  for (const TLevelSeries& series : baseline.Level) inLevel.insert(series.Series.Id);
  std::optional<std::vector<TField>> before;
  for (const TStoredSeries& series : baseline.Walked) {
    if (series.Id < from) continue;
    const json document = store.Document(series.Id);
    // The load figures are picked up here because the document is at hand. Regressions, excluded
    // and unusable series are walked for their versions too, but only those in the level count
    // towards its conditions.
    if (inLevel.contains(series.Id)) levelConditions.push_back(ConditionsOf(document));
    std::vector<TField> versions = VersionFields(document);
    // The first series only sets the starting point, as `before` is still empty. The fields are
    // paired by index, which relies on VersionFields giving the same fields in the same order for
    // each document.
    for (std::size_t i = 0; before && i < versions.size(); ++i) {
      if (versions[i].second != (*before)[i].second)
        events.push_back({series, versions[i].first, ValueText((*before)[i].second),
                          ValueText(versions[i].second)});
    }
    // Moving on after every series reports a change once, where it first appears: versions 1, 1,
    // 2, 2 give one event, at the third series, and a return to 1 would give another.
    before = std::move(versions);
  }
  return events;
}

bool Busier(const TConditions& level, const TConditions& target, double cpus) {
  if (level.Load && target.Load && *target.Load >= 2 * *level.Load &&
      *target.Load - *level.Load >= cpus / 2) {
    return true;
  }
  return level.OthersPercent && target.OthersPercent &&
         *target.OthersPercent - *level.OthersPercent >= 20;
}

std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(digits) << value;
  return text.str();
}

// Only the plus needs adding, as a negative number brings its own sign: 3.14 gives "+3.1 %" and
// -2.5 gives "-2.5 %".
std::string Signed(double percent) { return (percent >= 0 ? "+" : "") + Fixed(percent, 1) + " %"; }

std::string Optional(const std::optional<double>& value, int digits, const char* unit) {
  return value ? Fixed(*value, digits) + unit : std::string("unknown");
}

}  // namespace

TExplanation Explain(TStore& store, const TBaseline& baseline,
                     const Compare::TComparison& comparison) {
  TExplanation explanation;
  for (const Compare::TMeasureComparison& measure : comparison.Measures) {
    // The total is the sum being explained, not a phase that could explain it.
    if (measure.Name == "total") continue;
    if (measure.Verdict == Compare::TVerdict::Slower ||
        measure.Verdict == Compare::TVerdict::Faster)
      explanation.Phases.push_back({measure.Name, measure.ChangePercent(), measure.Verdict});
  }
  explanation.Cpu = CpuMoves(baseline);
  std::vector<TConditions> level;
  // Must come before MedianConditions: it fills `level` as it goes, and the medians would
  // otherwise all be empty.
  explanation.Events = Events(store, baseline, level);
  explanation.Level = MedianConditions(level);
  const json target = store.Document(baseline.Target.Series.Id);
  explanation.Target = ConditionsOf(target);
  const auto environment = EnvironmentOf(target);
  // With no CPU count recorded, one CPU is assumed, so Busier then asks for a rise in load of only
  // 0.5.
  const double cpus =
      environment && environment->CpuCount ? static_cast<double>(*environment->CpuCount) : 1.0;
  explanation.BusierMachine = Busier(explanation.Level, explanation.Target, cpus);
  return explanation;
}

std::vector<std::string> ExplanationLines(const TExplanation& e) {
  std::vector<std::string> lines;
  if (!e.Phases.empty()) {
    std::string line = "  phases that moved:";
    for (const TPhaseMove& phase : e.Phases)
      line += " " + phase.Name + " " + Signed(phase.ChangePercent) + ",";
    // Each phase was added with a comma after it, and the list is not empty here, so this takes
    // off just the last comma.
    line.pop_back();
    lines.push_back(line);
  }
  if (!e.Cpu.empty()) {
    std::string line = "  CPU time per run (the level's median, then this series'):";
    for (const TCpuMove& move : e.Cpu) {
      line += " " + move.Whose + " " + Optional(move.LevelMs, 1, " ms") + " -> " +
              Optional(move.TargetMs, 1, " ms");
      // The percentage needs both figures and a level above zero to divide by: 20 ms to 25 ms
      // gives "+25.0 %".
      if (move.LevelMs && move.TargetMs && *move.LevelMs > 0)
        line += " (" + Signed((*move.TargetMs / *move.LevelMs - 1) * 100) + ")";
      line += ",";
    }
    line.pop_back();
    lines.push_back(line);
  }
  for (const TVersionEvent& event : e.Events) {
    lines.push_back("  the " + event.Field + " changed from " + App::Printable(event.Before) +
                    " to " + App::Printable(event.After) + " at " +
                    App::Printable(StoredName(event.At)));
  }
  // Added whatever was found, so the result is never empty, even when no phase, CPU time or
  // version is listed.
  lines.push_back("  load before the runs: " + Optional(e.Level.Load, 1, "") +
                  " (the level's median), " + Optional(e.Target.Load, 1, "") +
                  " (this series); other processes' CPU share " +
                  Optional(e.Level.OthersPercent, 0, " %") + " and " +
                  Optional(e.Target.OthersPercent, 0, " %") + "; runs' variation " +
                  Optional(e.Level.VariationPercent, 1, " %") + " and " +
                  Optional(e.Target.VariationPercent, 1, " %"));
  if (e.BusierMachine)
    lines.emplace_back(
        "  this series ran on a much busier machine: the machine is the likely cause");
  return lines;
}

}  // namespace History
