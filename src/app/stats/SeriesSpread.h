// Two results of several series each, judged by how much series differ
// from each other on this machine, not by the runs inside one series.
//
// Consecutive series of the same build on the same machine can differ by
// far more than their runs suggest: the machine's speed drifts between
// them (other processes, a virtual machine's host, the clock), and within
// one series it mostly holds. A test over the runs of one series against
// another then takes that drift for a change of the build. Given several
// series a side, each series' median is one draw of what this machine
// gives; the two sides' medians are compared as samples of series, so the
// drift between series is the noise the difference must stand out from.
#pragma once

#include <cstddef>
#include <vector>

#include "app/stats/Summary.h"

namespace Model {

// The two-sided p-value of Student's t statistic `t` with `df` degrees of
// freedom (df > 0): the chance of |T| >= |t| when there is no difference.
double StudentTwoSidedP(double t, double df);

// The q-quantile of Student's t with `df` degrees of freedom, 0 < q < 1.
double StudentQuantile(double q, double df);

struct TSeriesDifference {
  double Ratio = 1;  // of the sides' geometric means of their series' medians, new / base
  TInterval RatioInterval{1, 1};
  double T = 0;
  double DegreesOfFreedom = 0;
  double PValue = 1;  // two-sided
};

// Student's two-sample t test with a pooled variance on the logarithms of
// the series' medians (times are positive and drift by factors, so the
// logarithm makes a drift of x2 as large as one of x0.5). A side of one
// series takes the other side's spread as its own: it is one draw of the
// same machine, so the interval is the prediction interval of that draw.
// Needs at least three series in all and one a side, all medians above 0;
// anything less gives no difference, an interval of {1, 1} and p = 1.
// Equal medians everywhere give the ratio, its point interval and p = 0
// when the sides differ, p = 1 when they do not.
TSeriesDifference SeriesDifference(const std::vector<double>& baseMedians,
                                   const std::vector<double>& newMedians, double level);

// The medians of consecutive runs of `values` cut at `runs` (series
// lengths that sum to values.size()); empty when they do not.
std::vector<double> SeriesMedians(const std::vector<double>& values,
                                  const std::vector<std::size_t>& runs);

}  // namespace Model
