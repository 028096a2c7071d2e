// The points one chart of the history page draws, and the steps it marks.
//
// A chart has room for about one point per two pixels: a longer history is
// thinned into consecutive groups of equal size (the last one shorter),
// each drawn as one point at the median of its members' medians, with a
// band from the lowest Low to the highest High among them. Only the valid
// members count when a group has any; a group of invalid series alone is
// drawn hollow, as an invalid series is. Steps and environment changes are
// found and drawn on every series all the same: thinning changes the
// picture, never what is found in it.
#pragma once

#include <cstddef>
#include <vector>

#include "app/history/page/PageInput.h"
#include "app/stats/StepDetection.h"

namespace History {

inline constexpr std::size_t kMaxChartPoints = 400;

struct TChartPoint {
  std::size_t First = 0;  // the series it stands for, First..Last
  std::size_t Last = 0;
  std::size_t Invalid = 0;  // how many of them are not valid
  TPageValue Value;         // its interval: both ends finite, or both NaN
  bool Hollow = false;
};

// One value per series (values[i] of series[i]); series whose median is
// unknown are left out.
std::vector<TChartPoint> ChartPoints(const std::vector<TPageValue>& values,
                                     const std::vector<TPageSeries>& series,
                                     std::size_t maxPoints = kMaxChartPoints);

// The steps in the valid series whose median is known, each TStep::Index
// the index in `series` of the first series at the new level. Invalid
// series are drawn but not fitted: what spoiled them is no change of the
// machine. Nor are excluded series: a person said so. `quantum` is the
// values' resolution (FindSteps).
std::vector<TStep> SeriesSteps(const std::vector<TPageValue>& values,
                               const std::vector<TPageSeries>& series, double quantum = 0);

// Whether `value`'s interval can be drawn: both ends finite, around the median.
bool HasInterval(const TPageValue& value);

}  // namespace History
