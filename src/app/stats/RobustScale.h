// Robust summaries for the step fit: the noise of a sequence from its
// successive differences, and outliers replaced by a running median (the
// medians are Model::Median's).
#pragma once

#include <cstddef>
#include <vector>

namespace History {

// Sigma of independent noise around a level that changes seldom, from the
// successive differences: the root mean square of their deviations from
// their median, each capped at 3 sigma of a first guess (1.4826 times their
// median absolute deviation), over sqrt(2) and corrected for the cap. A
// step or a bad series moves one or two differences, a drift all of them
// alike; the cap keeps them from counting more than noise would, while the
// mean keeps most of the precision that a median of the differences would
// lose. The values are multiples of `quantum` (0: continuous): the first
// guess is then at least the sigma a difference of two values rounded to
// it carries, quantum / sqrt(6), since values that mostly sit on one
// quantum have a MAD of 0 and would cap every difference to nothing. 0 for
// fewer than 2 values.
double DifferenceNoise(const std::vector<double>& values, double quantum = 0);

// A copy of the values with each one farther than `limit` from the median
// of the `window` values centred on it (fewer at the ends) replaced by that
// median. `window` is odd.
std::vector<double> ReplaceOutliers(const std::vector<double>& values, std::size_t window,
                                    double limit);

}  // namespace History
