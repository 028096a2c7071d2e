// The exact penalised least-squares step fit behind FindSteps.
#pragma once

#include <cstddef>
#include <vector>

namespace History {

// The segmentation of z into segments of at least minSegment values that
// minimises the sum of squared deviations from each segment's mean plus
// `penalty` per segment after the first; returns the starts of those
// segments (empty for one segment, and when z is shorter than 2 *
// minSegment). Ties go to the segmentation whose last segment starts
// earliest. minSegment is at least 1.
std::vector<std::size_t> OptimalStarts(const std::vector<double>& z, double penalty,
                                       std::size_t minSegment);

}  // namespace History
