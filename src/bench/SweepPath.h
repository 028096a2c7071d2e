// The sweep path: an inward, clockwise, rectangular spiral of 5-pixel
// steps over the client area. Pure integer logic, no drawing.
#pragma once

#include <cstdint>

namespace Bench {

// The steps of one sweep, 1 to kSweepSteps: each pass of the ellipses and
// of the rectangles draws a shape at every step.
inline constexpr std::int32_t kSweepSteps = 760;

// Moves the origin by the step's rule: the ranges of step numbers are
// tested in order, half-open, and at most one of them applies. The last
// step, kSweepSteps (and any number past the last range), makes no move.
void AdvanceSweep(std::int32_t stepNo, std::int32_t& sweepX, std::int32_t& sweepY);

}  // namespace Bench
