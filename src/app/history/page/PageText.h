// Text and numbers as the history page writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace History {

// The decimals the page gives a precise score (the median score is whole).
inline constexpr int kPreciseDecimals = 1;

// A measured value with `decimals` decimals; "-" when it is not finite.
std::string Figure(double value, int decimals);

// A change in percent with its sign and one decimal: "+5.2 %", "-0.4 %".
std::string PercentChange(double percent);

// An SVG coordinate in whole pixels: the charts are drawn at their size, and
// a tenth of a pixel more would cost a tenth of the page.
std::string Coordinate(double value);

// "series-23": the id of series 23's row in the page's table, which its
// points on the charts link to.
std::string SeriesAnchor(std::int64_t id);

}  // namespace History
