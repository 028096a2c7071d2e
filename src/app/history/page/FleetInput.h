// The fleet's labels side by side, as plain values: every machine key's
// score under each label, and each label after the first against the
// first. `history --label A --label B` prints it (FleetViews.h) and the
// history page charts it (FleetChart.h); Fleet.h fills it from a store.
//
// Texts came from outside the program (labels, keys, the environment):
// whoever shows them escapes them.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace History {

// The newest this many valid series of a label on a machine key are pooled.
inline constexpr std::size_t kFleetSeries = 20;

// One label on one machine key: the median of its pooled series' scores
// with the 95 % interval of that median. Series == 0: the key has no
// valid series of that label, and the figures are NaN.
struct TFleetSide {
  std::size_t Series = 0;
  double Median = std::numeric_limits<double>::quiet_NaN();
  double Low = std::numeric_limits<double>::quiet_NaN();
  double High = std::numeric_limits<double>::quiet_NaN();
};

// A later label against the first on one key. Ratio: its median score over
// the first's (above 1: faster). Verdict: compare's words ("faster",
// "slower", "within threshold", "no significant difference"), or "too few
// series" when no test of so few could reach the significance level, or
// "-" when a side has no series.
struct TFleetVersus {
  double Ratio = std::numeric_limits<double>::quiet_NaN();
  double PValue = std::numeric_limits<double>::quiet_NaN();
  std::string Verdict = "-";
  bool Significant = false;  // faster, slower or within threshold
};

struct TFleetRow {
  std::string Key;
  std::string Description;           // the key's CPU, X server, depth and manager
  std::vector<TFleetSide> Sides;     // one per label
  std::vector<TFleetVersus> Versus;  // Versus[i]: label i + 1 against label 0
};

struct TFleetTable {
  std::vector<std::string> Labels;  // two or more, the first the base
  std::vector<TFleetRow> Rows;      // by machine key
  double Alpha = 0.05;
  double ThresholdPercent = 5;
};

}  // namespace History
