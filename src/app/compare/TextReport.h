// The comparison as text for people: the results, what differs between
// where they were taken, the medians with one column per result, and each
// result against the first.
#pragma once

#include <ostream>
#include <string>

#include "app/compare/Comparison.h"

namespace Runner::Compare {

void PrintText(std::ostream& out, const TCompareReport& report);

// The same report as a part of another command's: `heading` (whole lines)
// in place of compare's own first line, so that the command's report reads
// as one.
void PrintText(std::ostream& out, const TCompareReport& report, const std::string& heading);

}  // namespace Runner::Compare
