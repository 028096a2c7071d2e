// A sorted copy of a series of times, for the order statistics the
// bootstrap's grid and the picture's dots are read from: a radix sort on
// the values' bits, a few times faster than a comparison sort at 100,000
// runs, with the same result as std::sort for values that are not NaN.
#pragma once

#include <vector>

namespace Model {

// `values` in ascending order (-0 before +0, which compare equal).
std::vector<double> SortedCopy(const std::vector<double>& values);

}  // namespace Model
