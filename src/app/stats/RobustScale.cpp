/*
 * Estimates the noise of a sequence from its successive differences, and flattens isolated
 * outliers to the median around them. Both functions use medians to decide what counts as extreme
 * and leave their input unchanged. DifferenceNoise returns a sigma in the units of the values, and
 * ReplaceOutliers takes its limit in those units.
 */
#include "app/stats/RobustScale.h"

#include <algorithm>
#include <cmath>

#include "app/stats/Summary.h"

namespace History {
namespace {

// sigma / MAD for normal values.
constexpr double kMadToSigma = 1.4826;
// Squared deviations are capped at this many sigma: E[min(Z^2, 3^2)] for
// a standard normal Z is 0.995006, which the sum is divided by.
constexpr double kWinsorSigmas = 3;
constexpr double kWinsorShare = 0.995006;

}  // namespace

double DifferenceNoise(const std::vector<double>& values, double quantum) {
  if (values.size() < 2) return 0;
  std::vector<double> deviations;
  deviations.reserve(values.size() - 1);
  for (std::size_t i = 1; i < values.size(); ++i) deviations.push_back(values[i] - values[i - 1]);
  const double centre = Model::Median(deviations);
  for (double& deviation : deviations) deviation = std::abs(deviation - centre);
  // The floor keeps the cap above 0 when most differences are equal: with a quantum of 1 it is 3 /
  // sqrt(6), about 1.22.
  const double limit = std::max(kWinsorSigmas * kMadToSigma * Model::Median(deviations),
                                kWinsorSigmas * quantum / std::sqrt(6.0));
  double squares = 0;
  for (double deviation : deviations)
    squares += std::min(deviation, limit) * std::min(deviation, limit);
  // A difference of two independent values has twice the variance of one, hence the division by 2.
  return std::sqrt(squares / double(deviations.size()) / kWinsorShare / 2);
}

std::vector<double> ReplaceOutliers(const std::vector<double>& values, std::size_t window,
                                    double limit) {
  const std::size_t half = window / 2;
  std::vector<double> kept(values.size());
  std::vector<double> around;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t first = i < half ? 0 : i - half;
    const std::size_t last = std::min(values.size(), i + half + 1);
    around.assign(values.begin() + std::ptrdiff_t(first), values.begin() + std::ptrdiff_t(last));
    const double centre = Model::Median(around);
    // Reads `values`, never `kept`, so one replacement does not influence the next.
    kept[i] = std::abs(values[i] - centre) > limit ? centre : values[i];
  }
  return kept;
}

}  // namespace History
