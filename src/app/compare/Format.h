// Figures as the text report and the picture write them.
#pragma once

#include <string>

#include "app/stats/Statistics.h"

namespace Runner::Compare {

using Model::TMethod;

std::string Fixed(double value, int decimals);  // "12.346", "inf"
std::string Short(double value);                // "0.05", "5", "2.5"
std::string Percent(double value);              // "+52.9 %", "-0.4 %"
std::string PValue(double p);                   // "0.0079", "< 0.0001"
const char* MethodText(TMethod method);         // "exact", "normal", "t"

}  // namespace Runner::Compare
