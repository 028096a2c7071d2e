// The statistics a series is summed up by: its median, range and spread,
// and the interval type the bootstrap gives. Pure functions.
#pragma once

#include <vector>

namespace Model {

// The middle value, or the mean of the two middle ones; 0 for no values.
// By selection, not by sorting: linear in the number of values.
double Median(std::vector<double> values);

struct TInterval {
  double Low = 0;
  double High = 0;

  bool operator==(const TInterval&) const = default;
};

struct TStats {
  double Median = 0;
  double Min = 0;
  double Max = 0;
  double Spread = 0;         // Max - Min
  double SpreadPercent = 0;  // Spread / Median, in percent; 0 for a median of 0
};

// All zero for no values.
TStats StatsOf(std::vector<double> values);

}  // namespace Model
