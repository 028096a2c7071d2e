// Text and numbers as the history page writes them.
#pragma once

#include <string>
#include <string_view>

namespace History {

// A measured value with `decimals` decimals; "-" when it is not finite.
std::string Figure(double value, int decimals);

// A change in percent with its sign and one decimal: "+5.2 %", "-0.4 %".
std::string PercentChange(double percent);

// An SVG coordinate in whole pixels: the charts are drawn at their size, and
// a tenth of a pixel more would cost a tenth of the page.
std::string Coordinate(double value);

}  // namespace History
