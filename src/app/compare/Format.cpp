/*
 * Turns figures into short text with printf formats, each function returning its own string.
 */
#include "app/compare/Format.h"

#include <cmath>
#include <cstdio>

namespace Runner::Compare {

std::string Fixed(double value, int decimals) {
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Short(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Percent(double value) {
  if (std::isinf(value)) return value > 0 ? "+inf %" : "-inf %";
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f %%", value);
  return text;
}

std::string PValue(double p) {
  // Four decimals would round anything below 0.00005 to 0.0000, so a bound is shown instead;
  // 0.0001 itself still prints as a number.
  if (p < 0.0001) return "< 0.0001";
  return Fixed(p, 4);
}

const char* MethodText(TMethod method) {
  switch (method) {
    case TMethod::Exact:
      return "exact";
    case TMethod::Student:
      return "t";
    case TMethod::Normal:
      break;
  }
  return "normal";
}

}  // namespace Runner::Compare
