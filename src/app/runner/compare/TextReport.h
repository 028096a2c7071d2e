// The comparison as text for people: the results, what differs between
// where they were taken, the medians with one column per result, and each
// result against the first.
#pragma once

#include <ostream>

#include "app/runner/compare/Comparison.h"

namespace Runner::Compare {

void PrintText(std::ostream& out, const TCompareReport& report);

}  // namespace Runner::Compare
