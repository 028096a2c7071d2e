// The sweep path: an inward, clockwise, rectangular spiral of 5-pixel
// steps over the client area. Pure integer logic, no drawing.
#pragma once

#include <cstdint>

namespace Bench {

// Moves the origin by the step's rule: the ranges of step numbers are
// tested in order, half-open, and at most one of them applies. Step 760
// (and any number past the last range) makes no move.
void AdvanceSweep(std::int32_t stepNo, std::int32_t& sweepX, std::int32_t& sweepY);

}  // namespace Bench
