// What the history page shows, as plain values: the store (or a test, or
// the sample program) fills it, and the page is made from it alone, so it
// depends on no database.
//
// Every text here came from outside the program (the store, a result file,
// the environment the series ran in): the page escapes each one, so any
// bytes at all are allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/history/page/FleetInput.h"

namespace History {

// A median with its 95 % interval. A median that is not finite is unknown
// (an old result without that phase): the series is left out of that chart
// and of its steps. An interval that is not a finite Low <= Median <= High
// pair is unknown: the point is drawn without a band.
struct TPageValue {
  double Median = std::numeric_limits<double>::quiet_NaN();
  double Low = std::numeric_limits<double>::quiet_NaN();
  double High = std::numeric_limits<double>::quiet_NaN();
};

struct TPageSeries {
  // The store's id, unique on the page: the page names a series by it, as
  // the command line (`history show 23`) and the JSON do.
  std::int64_t Id = 0;
  std::string Uuid;
  std::string Time;   // when it was measured (ISO 8601 UTC), shown as given
  std::string Label;  // empty: none
  bool Valid = true;
  std::vector<std::string> Reasons;  // why it is not valid, one each
  // Why it was excluded (`history exclude`): drawn, but left out of the
  // steps. None: it is not excluded.
  std::optional<std::string> Excluded;
  std::size_t Runs = 0;
  std::optional<std::int64_t> MedianScore;  // the median of the runs' scores
  TPageValue Score;  // the precise score with its interval, points, higher is faster
  // Milliseconds per phase, lower is faster; one per TPageInput::PhaseNames.
  std::vector<TPageValue> Phases;
};

// The runs count each phase in whole microseconds.
inline constexpr double kPhaseQuantumMs = 0.001;

// An environment field that is not part of the machine key (the kernel,
// say) changed between two consecutive series.
struct TFieldChange {
  std::string Field;
  std::string Before;
  std::string After;
};

struct TEnvironmentChange {
  std::size_t Index = 0;  // the first series in the new environment
  std::vector<TFieldChange> Fields;
};

struct TEnvironmentField {
  std::string Name;
  std::string Value;
};

struct TPageMachine {
  std::string Key;                             // the machine key, as `history` shows it
  std::vector<TEnvironmentField> Environment;  // the key's fields, for the heading
  std::vector<TPageSeries> Series;             // oldest first
  std::vector<TEnvironmentChange> Changes;     // in time order, Index < Series.size()
};

// A line of the page's decisions section: an open regression or an
// accepted level of one machine and setup, at a series.
struct TPageNotice {
  std::string Key;  // the machine and setup, as TPageMachine::Key
  std::int64_t SeriesId = 0;
  std::string Text;  // plain text, escaped when drawn
};

struct TPageInput {
  std::string Generated;  // when the page was made, shown as given
  // The charted phases after the score, in order (for Kolmira's runs the
  // timed phases of bench/RunPhases.h, by their report names).
  std::vector<std::string> PhaseNames;
  std::vector<TPageMachine> Machines;
  // The labels side by side (FleetChart.h), when the page is asked for them.
  std::optional<TFleetTable> Fleet;
  // What `history check` would say of each machine and setup's newest
  // series when it is a regression, and the levels people accepted.
  std::vector<TPageNotice> OpenRegressions;
  std::vector<TPageNotice> AcceptedLevels;
};

}  // namespace History
