/*
 * Turns the runs of each series into one median, then tests whether two sets of such medians
 * differ. SeriesMedians prepares the input and SeriesDifference compares the logarithms of the
 * medians, turning the results back into ratios with exp. Its p-value and the width of its
 * interval both come from Student's t distribution, which is computed here from the incomplete
 * beta function; the quantile has no formula of its own and is found by searching the p-value.
 */
#include "app/stats/SeriesSpread.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace Model {
namespace {

// The continued fraction of the incomplete beta function, evaluated by the
// modified Lentz method; it converges fast for x < (a + 1) / (a + b + 2).
double BetaFraction(double a, double b, double x) {
  constexpr double kTiny = 1e-300;
  constexpr double kEpsilon = 1e-15;
  // Keeps the divisions below from meeting a zero denominator.
  const auto guard = [](double v) { return std::abs(v) < kTiny ? kTiny : v; };
  double c = 1;
  double d = 1 / guard(1 - (a + b) * x / (a + 1));
  double fraction = d;
  for (int m = 1; m <= 500; ++m) {
    const double even = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
    d = 1 / guard(1 + even * d);
    c = guard(1 + even / c);
    fraction *= d * c;
    const double odd = -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1));
    d = 1 / guard(1 + odd * d);
    c = guard(1 + odd / c);
    const double step = d * c;
    fraction *= step;
    // The factor of a converged step is 1, so later steps would no longer change the product.
    if (std::abs(step - 1) < kEpsilon) break;
  }
  return fraction;
}

// The regularised incomplete beta function I_x(a, b), 0 <= x <= 1.
double IncompleteBeta(double a, double b, double x) {
  // The ends are answered here because the logarithms below are infinite there.
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // Summing log-gammas and taking exp once avoids the overflow that the gamma values themselves
  // would reach for large a and b.
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(x) + b * std::log1p(-x));
  if (x < (a + 1) / (a + b + 2)) return front * BetaFraction(a, b, x) / a;
  // Uses I_x(a, b) = 1 - I_(1-x)(b, a) to move x to the side where the fraction converges fast.
  return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

struct TLogSample {
  double Mean = 0;
  double SquaredDeviations = 0;  // about the mean
  std::size_t Count = 0;
};

// Needs at least one median, all positive and finite, which Usable checks beforehand.
TLogSample LogSample(const std::vector<double>& medians) {
  TLogSample sample;
  sample.Count = medians.size();
  for (double m : medians) sample.Mean += std::log(m);
  sample.Mean /= double(sample.Count);
  for (double m : medians) sample.SquaredDeviations += std::pow(std::log(m) - sample.Mean, 2);
  return sample;
}

bool Usable(const std::vector<double>& medians) {
  if (medians.empty()) return false;
  for (double m : medians)
    if (!(m > 0) || !std::isfinite(m)) return false;
  return true;
}

}  // namespace

double StudentTwoSidedP(double t, double df) {
  if (std::isnan(t)) return 1;
  if (std::isinf(t)) return 0;
  // t = 0 gives x = 1 and so p = 1; a growing |t| moves x, and p with it, towards 0.
  return IncompleteBeta(df / 2, 0.5, df / (df + t * t));
}

double StudentQuantile(double q, double df) {
  if (q == 0.5) return 0;
  // The distribution is symmetric about 0, so only the upper half is searched.
  if (q < 0.5) return -StudentQuantile(1 - q, df);
  // P(T > t) = p/2 falls as t grows: bisect on it.
  const double tail = 1 - q;
  const auto upperTail = [df](double t) { return StudentTwoSidedP(t, df) / 2; };
  double low = 0;
  double high = 1;
  while (upperTail(high) > tail && high < 1e12) high *= 2;
  // Stops at a relative width of 1e-12, or after 200 halvings.
  for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
    const double middle = (low + high) / 2;
    (upperTail(middle) > tail ? low : high) = middle;
  }
  return (low + high) / 2;
}

TSeriesDifference SeriesDifference(const std::vector<double>& baseMedians,
                                   const std::vector<double>& newMedians, double level) {
  TSeriesDifference result;
  // Three series in all leave at least one degree of freedom, so the variance below never divides
  // by 0.
  if (!Usable(baseMedians) || !Usable(newMedians) || baseMedians.size() + newMedians.size() < 3)
    return result;
  const TLogSample base = LogSample(baseMedians);
  const TLogSample next = LogSample(newMedians);
  const double difference = next.Mean - base.Mean;
  result.Ratio = std::exp(difference);
  result.DegreesOfFreedom = double(base.Count + next.Count - 2);
  // A side of one series adds no deviation and no degree of freedom: 1 against 3 series gives 2
  // degrees, all from the side of 3.
  const double variance =
      (base.SquaredDeviations + next.SquaredDeviations) / result.DegreesOfFreedom;
  const double error = std::sqrt(variance * (1 / double(base.Count) + 1 / double(next.Count)));
  // Without any spread t would divide by 0. Medians {1} against {2, 2} end here with ratio 2, T =
  // +infinity and p = 0.
  if (!(error > 0)) {
    result.RatioInterval = {result.Ratio, result.Ratio};
    result.T =
        difference == 0 ? 0 : std::copysign(std::numeric_limits<double>::infinity(), difference);
    result.PValue = difference == 0 ? 1 : 0;
    return result;
  }
  result.T = difference / error;
  result.PValue = StudentTwoSidedP(result.T, result.DegreesOfFreedom);
  // A level of 0.95 asks for the 0.975 quantile, leaving 0.025 on each side.
  const double margin = StudentQuantile(1 - (1 - level) / 2, result.DegreesOfFreedom) * error;
  result.RatioInterval = {std::exp(difference - margin), std::exp(difference + margin)};
  return result;
}

std::vector<double> SeriesMedians(const std::vector<double>& values,
                                  const std::vector<std::size_t>& runs) {
  // This check also keeps `from` below from running past the end of `values`.
  if (std::accumulate(runs.begin(), runs.end(), std::size_t{0}) != values.size()) return {};
  std::vector<double> medians;
  auto from = values.begin();
  for (std::size_t count : runs) {
    if (count == 0) return {};
    medians.push_back(Median(std::vector<double>(from, from + static_cast<std::ptrdiff_t>(count))));
    from += static_cast<std::ptrdiff_t>(count);
  }
  return medians;
}

}  // namespace Model
