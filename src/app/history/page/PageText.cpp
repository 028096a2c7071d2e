/*
 * Formats numbers with snprintf into fixed buffers, which cut an overlong result instead of
 * overflowing.
 */
#include "app/history/page/PageText.h"

#include <cmath>
#include <cstdio>

namespace History {

std::string Figure(double value, int decimals) {
  if (!std::isfinite(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string PercentChange(double percent) {
  // Handled before formatting, since printf would spell these values its own way.
  if (std::isnan(percent)) return "?";
  if (std::isinf(percent)) return percent > 0 ? "+inf %" : "-inf %";
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f %%", percent);
  return text;
}

std::string Coordinate(double value) {
  // Rounds to the nearest whole number, so 12.7 becomes "13".
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

std::string SeriesAnchor(std::int64_t id) { return "series-" + std::to_string(id); }

}  // namespace History
