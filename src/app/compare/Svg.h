// The comparison as one self-contained SVG picture (`compare --svg FILE`):
// a panel per phase and one for the total, each showing every run of every
// result on the panel's own scale in ms, the medians, and each result's
// change and verdict against the first, so it reads without the tables.
#pragma once

#include <ostream>

#include "app/compare/Comparison.h"

namespace Runner::Compare {

void PrintSvg(std::ostream& out, const TCompareReport& report);

}  // namespace Runner::Compare
