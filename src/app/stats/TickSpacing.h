// The spacing of a chart's ticks, for compare's picture and the history
// page's charts alike.
#pragma once

namespace Model {

// A round spacing, 1, 2 or 5 times a power of ten, the smallest at or above
// range / ticks: about `ticks` ticks over `range` (above 0).
double TickSpacing(double range, double ticks);

}  // namespace Model
