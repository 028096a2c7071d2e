/*
 * Finds level changes in one series: the input is checked, one noise sigma estimated, outliers
 * replaced and the values rescaled to sigma units before OptimalStarts picks the segment starts.
 * Steps too small for the quantum are then merged away. The filtered, scaled values decide where
 * steps lie, while the values as given supply the reported levels. A list of starts leaves out the
 * first segment's 0, so an empty list means a single level.
 */
#include "app/stats/StepDetection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "app/stats/RobustScale.h"
#include "app/stats/Segmentation.h"
#include "app/stats/Summary.h"

namespace History {
namespace {

constexpr std::size_t kOutlierWindow = 5;
constexpr double kHalfWidthsPerSigma = 1.96;  // of a 95 % interval
// Two levels that differ by this share of MinStepQuanta quanta more still
// count as that close: medians such as 0.016 and 0.015 differ by a hair
// more than 0.001 in binary.
constexpr double kQuantumTolerance = 1e-6;

void CheckQuantum(double quantum) {
  if (!std::isfinite(quantum) || quantum < 0)
    throw std::invalid_argument("the quantum is not a finite value of at least 0");
}

void CheckPoint(const TSeriesPoint& point, std::size_t index) {
  const std::string where = "series " + std::to_string(index) + ": ";
  if (!std::isfinite(point.Median)) throw std::invalid_argument(where + "median is not finite");
  // An unknown interval passes here, which leaves the next test to catch exactly one NaN end.
  if (std::isnan(point.Low) && std::isnan(point.High)) return;
  if (std::isnan(point.Low) || std::isnan(point.High))
    throw std::invalid_argument(where + "interval has only one end");
  if (!std::isfinite(point.Low) || !std::isfinite(point.High) || point.Low > point.High)
    throw std::invalid_argument(where + "interval is not finite or its ends are reversed");
}

// Testing Low alone is enough because CheckPoint has already refused half-known intervals. With no
// interval known, Median gives 0 and this term drops out of NoiseOf's maximum. An interval from 10
// to 10.98 gives 0.49 / 1.96 = 0.25.
double IntervalNoise(const std::vector<TSeriesPoint>& series) {
  std::vector<double> sigmas;
  for (const TSeriesPoint& point : series)
    if (!std::isnan(point.Low))
      sigmas.push_back((point.High - point.Low) / 2 / kHalfWidthsPerSigma);
  return Model::Median(std::move(sigmas));
}

// Needs at least one value, since the mean magnitude divides by their number.
double NoiseOf(const std::vector<TSeriesPoint>& series, const std::vector<double>& values,
               double quantum, double floorShare) {
  double level = 0;
  for (double value : values) level += std::abs(value);
  level /= double(values.size());
  return std::max({DifferenceNoise(values, quantum), IntervalNoise(series), floorShare * level,
                   quantum / std::sqrt(12.0)});
}

double LevelOf(const std::vector<double>& values, std::size_t first, std::size_t last) {
  return Model::Median(
      {values.begin() + std::ptrdiff_t(first), values.begin() + std::ptrdiff_t(last)});
}

double ChangePercent(double before, double after) {
  constexpr double kInfinite = std::numeric_limits<double>::infinity();
  // Dividing by |before| below keeps the sign of the move: -4 to -2 is +50 %.
  if (before == 0) return after == 0 ? 0 : after > 0 ? kInfinite : -kInfinite;
  return (after - before) / std::abs(before) * 100;
}

// The steps between the segments that begin at `starts`.
std::vector<TStep> StepsAt(const std::vector<double>& values,
                           const std::vector<std::size_t>& starts) {
  std::vector<TStep> steps;
  std::size_t first = 0;
  // Starts {3, 7} over 10 values compare [0, 3) with [3, 7), then [3, 7) with [7, 10).
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const std::size_t next = k + 1 < starts.size() ? starts[k + 1] : values.size();
    TStep step;
    step.Index = starts[k];
    step.Before = LevelOf(values, first, starts[k]);
    step.After = LevelOf(values, starts[k], next);
    step.ChangePercent = ChangePercent(step.Before, step.After);
    steps.push_back(step);
    first = starts[k];
  }
  return steps;
}

// The starts left once no two neighbouring segments' means of z differ by
// `minimum` or less, the closest two merged first.
std::vector<std::size_t> WithoutSmallSteps(const std::vector<double>& z,
                                           std::vector<std::size_t> starts, double minimum) {
  // Prefix sums make each segment mean a single subtraction, however often the loop asks for it.
  std::vector<double> sums(z.size() + 1, 0);
  for (std::size_t i = 0; i < z.size(); ++i) sums[i + 1] = sums[i] + z[i];
  auto mean = [&](std::size_t first, std::size_t last) {
    return (sums[last] - sums[first]) / double(last - first);
  };
  while (!starts.empty()) {
    std::size_t closest = 0;
    double least = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < starts.size(); ++k) {
      const std::size_t first = k == 0 ? 0 : starts[k - 1];
      const std::size_t next = k + 1 < starts.size() ? starts[k + 1] : z.size();
      const double change = std::abs(mean(starts[k], next) - mean(first, starts[k]));
      if (change < least) {
        least = change;
        closest = k;
      }
    }
    if (least > minimum * (1 + kQuantumTolerance)) break;
    // Removing a start joins its two neighbours and shifts their mean, so the next round measures
    // the changes afresh.
    starts.erase(starts.begin() + std::ptrdiff_t(closest));
  }
  return starts;
}

// With the default settings, 10 series cost 3 * ln(50) * 1.6, about 18.8 per step. The inner max
// keeps an empty series from dividing by 0, as the penalty is computed before FindSteps returns
// for it.
double PenaltyFor(std::size_t n, const TStepSettings& settings) {
  const double margin = 1 + settings.ShortHistoryMargin / double(std::max<std::size_t>(n, 1));
  return settings.PenaltyPerLog * std::log(double(std::max(n, settings.PenaltyMinCount))) * margin;
}

}  // namespace

TStepFit FindSteps(const std::vector<TSeriesPoint>& series, double quantum,
                   const TStepSettings& settings) {
  CheckQuantum(quantum);
  for (std::size_t i = 0; i < series.size(); ++i) CheckPoint(series[i], i);
  TStepFit fit;
  const std::size_t n = series.size();
  const std::size_t minSegment = std::max<std::size_t>(settings.MinSegment, 1);
  fit.Penalty = PenaltyFor(n, settings);
  if (n == 0) return fit;
  std::vector<double> values;
  values.reserve(n);
  for (const TSeriesPoint& point : series) values.push_back(point.Median);
  fit.Noise = NoiseOf(series, values, quantum, settings.NoiseFloor);
  // Below two full segments no step fits, and a zero noise could not serve as the divisor below.
  // Noise and Penalty are already filled in for the caller.
  if (n < 2 * minSegment || fit.Noise == 0) return fit;

  // The fit runs in units of sigma around the median level.
  std::vector<double> z =
      ReplaceOutliers(values, kOutlierWindow, settings.OutlierSigmas * fit.Noise + quantum);
  const double centre = Model::Median(values);
  // Dividing by sigma puts squared residuals in sigma^2, the penalty's unit; the shift by the
  // centre leaves differences between means alone.
  for (double& value : z) value = (value - centre) / fit.Noise;
  std::vector<std::size_t> starts = OptimalStarts(z, fit.Penalty, minSegment);
  // The minimum is converted to z's unit: a quantum of 0.001 with a noise of 0.0005 requires more
  // than 2 sigma.
  if (quantum > 0)
    starts = WithoutSmallSteps(z, std::move(starts), settings.MinStepQuanta * quantum / fit.Noise);
  fit.Steps = StepsAt(values, starts);
  return fit;
}

}  // namespace History
