/*
 * Both functions take their values by copy, because selecting the median reorders them.
 */
#include "app/stats/Summary.h"

#include <algorithm>

namespace Model {

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + half, values.end());
  const double upper = values[half];
  if (values.size() % 2 == 1) return upper;
  // Selection leaves nothing above upper in the left half, so its maximum is the other middle
  // value: {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
  return (*std::max_element(values.begin(), values.begin() + half) + upper) / 2;
}

TStats StatsOf(std::vector<double> values) {
  TStats stats;
  if (values.empty()) return stats;
  const auto [min, max] = std::minmax_element(values.begin(), values.end());
  stats.Min = *min;
  stats.Max = *max;
  // Comes after min and max are read, as they are iterators into values.
  stats.Median = Median(std::move(values));
  stats.Spread = stats.Max - stats.Min;
  stats.SpreadPercent = stats.Median != 0 ? stats.Spread / stats.Median * 100 : 0;
  return stats;
}

}  // namespace Model
