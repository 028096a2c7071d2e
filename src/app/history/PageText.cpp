/*
 * Formats text and numbers for the page, so that the charts and the table write them alike.
 */
#include "app/history/PageText.h"

#include <cmath>
#include <cstdio>

#include "app/io/Printable.h"

namespace History {

std::string HtmlText(std::string_view text) {
  const std::string printable = App::Printable(text);
  std::string out;
  out.reserve(printable.size());
  // Each character is replaced in one pass, so the & of a reference just written is not escaped
  // again.
  for (char c : printable) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Figure(double value, int decimals) {
  if (!std::isfinite(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string PercentChange(double percent) {
  if (std::isnan(percent)) return "?";
  // Infinity gets its own words, as a change from a level of zero may have no finite percentage.
  if (std::isinf(percent)) return percent > 0 ? "+inf %" : "-inf %";
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f %%", percent);
  return text;
}

std::string Coordinate(double value) {
  char text[32];
  // Rounds to the nearest pixel: 65.1 becomes "65".
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

}  // namespace History
