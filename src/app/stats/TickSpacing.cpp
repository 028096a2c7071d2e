/*
 * Splits off the raw spacing's power of ten, then takes the first factor that reaches it.
 */
#include "app/stats/TickSpacing.h"

#include <cmath>
#include <initializer_list>

namespace Model {

double TickSpacing(double range, double ticks) {
  const double raw = range / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0})
    if (raw <= factor * power) return factor * power;
  // A raw spacing of 7 exceeds 5 and gives 10.
  return 10 * power;
}

}  // namespace Model
