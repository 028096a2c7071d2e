// The radix sort the bootstrap's grid and the picture's dots rest on,
// against std::sort: signs, zeros of both signs, infinities, subnormals,
// ties, and a long random series whose high bits are all alike (the digits
// the sort skips).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "app/stats/SortedCopy.h"

namespace {

using Model::SortedCopy;

std::vector<double> Sorted(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values;
}

TEST(CompareSortedCopy, SortsAsStdSortDoes) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double tiny = std::numeric_limits<double>::denorm_min();
  std::vector<double> drifting;
  std::mt19937_64 generator(7);
  std::normal_distribution<double> noise(50, 2.5);
  for (int i = 0; i < 100000; ++i) drifting.push_back(std::round(noise(generator) * 1000) / 1000);
  const std::vector<std::vector<double>> cases{
      {},
      {3},
      {2, 1, 2, 1},
      {-1, 1, -2, 2, 0, -0.5, 1e-300, -1e300},
      {kInf, -kInf, 0, tiny, -tiny, std::numeric_limits<double>::max()},
      drifting,
  };
  for (const std::vector<double>& values : cases)
    EXPECT_EQ(SortedCopy(values), Sorted(values)) << values.size() << " values";
  // -0 and +0 compare equal; the sort puts -0 first.
  const std::vector<double> zeros = SortedCopy({0.0, -0.0, 0.0});
  EXPECT_TRUE(std::signbit(zeros[0]));
  EXPECT_FALSE(std::signbit(zeros[1]) || std::signbit(zeros[2]));
}

}  // namespace
