// Where the level of a machine's results changes. Given one machine's series
// in time order (each series' median and, when known, the 95 % interval of
// that median), it finds the points where the level steps up or down.
//
// The method: the exact minimum of a penalised least-squares step fit
// (Segmentation.h), each segment at least TStepSettings::MinSegment series
// long, on values first made robust to outliers:
// - the noise sigma is the largest of four: the values' own scatter from
//   their successive differences (DifferenceNoise, blind to steps, to a
//   drift and to a lone bad series); the median of the intervals' half
//   widths over 1.96, since the medians cannot be trusted closer than their
//   own runs allow; NoiseFloor times the values' mean magnitude, so values
//   that do not scatter at all still have a scale; and quantum / sqrt(12),
//   the least noise of a value rounded to its quantum;
// - a value farther than OutlierSigmas sigma plus one quantum from the
//   running median of five around it is replaced by that median (a Hampel
//   filter): a lone bad series is no step, while a step, which moves at
//   least three series, moves the running median with it; the quantum,
//   since a value and that median may each sit up to half of one off;
// - each step costs PenaltyPerLog * ln(max(n, PenaltyMinCount)) sigma^2, a
//   BIC-like penalty, times 1 + ShortHistoryMargin / n for the uncertainty
//   of a sigma estimated from n values (as an F quantile exceeds the chi^2
//   one). perf/steps measures the constants on pure noise: a history of 200
//   series shows far fewer than one false step;
// - on values rounded to a quantum, a step whose two levels (the means of
//   the filtered values) differ by no more than MinStepQuanta quanta is
//   taken back, the closest pair first. A level that changes by a sliver
//   near the middle between two quanta moves the medians of its series by
//   a whole quantum, and a median of few such values can sit on one
//   quantum for long stretches and then stay on the next: a least-squares
//   fit sees that as a step however its noise and penalty are set. Each
//   level carries up to half a quantum of rounding, so one quantum between
//   two of them is what rounding alone can make.
// Levels are the medians of the values (as given) between steps.
#pragma once

#include <cstddef>
#include <limits>
#include <vector>

namespace History {

struct TSeriesPoint {
  double Median = 0;
  // The median's 95 % interval; both NaN when unknown.
  double Low = std::numeric_limits<double>::quiet_NaN();
  double High = std::numeric_limits<double>::quiet_NaN();
};

struct TStepSettings {
  std::size_t MinSegment = 3;
  double OutlierSigmas = 3;
  double PenaltyPerLog = 3;
  std::size_t PenaltyMinCount = 50;
  double ShortHistoryMargin = 6;
  double NoiseFloor = 1e-3;
  double MinStepQuanta = 1;
};

struct TStep {
  // The first series at the new level.
  std::size_t Index = 0;
  double Before = 0;
  double After = 0;
  // (After - Before) / |Before| * 100; +-inf when Before is 0.
  double ChangePercent = 0;
};

struct TStepFit {
  std::vector<TStep> Steps;  // in time order
  double Noise = 0;          // sigma, in the values' unit
  double Penalty = 0;        // per step, in sigma^2
};

// `quantum` is the resolution the medians were counted in (0.001 for
// milliseconds counted in whole microseconds), 0 for a continuous value
// such as the precise score. Throws std::invalid_argument, naming the
// series, for a median that is not finite, or an interval with one end
// unknown, not finite or Low > High, and for a quantum below 0 or not
// finite. Fewer than 2 * MinSegment series give no step.
TStepFit FindSteps(const std::vector<TSeriesPoint>& series, double quantum = 0,
                   const TStepSettings& settings = {});

}  // namespace History
