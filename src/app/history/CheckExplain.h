// What `history check` says about a change it finds, beside the verdict:
// which phases moved and by how much, whose CPU time moved (the client, the
// X server, the manager), which versions changed between the level and the
// series judged, and the load and noise recorded on both sides, so that a
// reader can tell a slower build from a busy machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/compare/Comparison.h"
#include "app/history/CheckBaseline.h"
#include "app/history/store/Store.h"

namespace History {

struct TPhaseMove {
  std::string Name;
  double ChangePercent = 0;
  Runner::Compare::TVerdict Verdict = Runner::Compare::TVerdict::NoSignificantDifference;
};

// One process's CPU time per run in ms: the median over the level's series
// of each series' median, and the judged series' median.
struct TCpuMove {
  std::string Whose;  // "client", "X server", "window manager"
  std::optional<double> LevelMs;
  std::optional<double> TargetMs;
};

// A version that changed between two consecutive series of the machine and
// setup, named at the first series with the new value.
struct TVersionEvent {
  TStoredSeries At;
  std::string Field;
  std::string Before;
  std::string After;
};

// The conditions a series was taken in, as the runner recorded them.
struct TConditions {
  std::optional<double> Load;              // the 1-minute load average before the runs
  std::optional<double> OthersPercent;     // other processes' share of every CPU
  std::optional<double> VariationPercent;  // the runs' coefficient of variation
};

struct TExplanation {
  std::vector<TPhaseMove> Phases;  // the phases compare calls faster or slower
  std::vector<TCpuMove> Cpu;
  std::vector<TVersionEvent> Events;  // from the level's first series to the judged one
  TConditions Level;                  // medians over the level's series
  TConditions Target;
  // The judged series ran on a much busier machine than its level: its load
  // at least doubled and rose by half the CPUs or more, or the other
  // processes' share rose by 20 points or more.
  bool BusierMachine = false;
};

TExplanation Explain(TStore& store, const TBaseline& baseline,
                     const Runner::Compare::TComparison& comparison);

// The explanation's lines for check's text report, each starting "  ".
std::vector<std::string> ExplanationLines(const TExplanation& explanation);

}  // namespace History
