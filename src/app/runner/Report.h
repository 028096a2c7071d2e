// What the runner prints: one line per run and a summary, as aligned text
// for people or as one JSON object for scripts.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/runner/RunRecord.h"

namespace Runner {

struct TStats {
  double Median = 0;
  double Min = 0;
  double Max = 0;
  double Spread = 0;         // Max - Min
  double SpreadPercent = 0;  // Spread / Median, in percent
};

TStats StatsOf(std::vector<double> values);

struct TReport {
  std::string Program = "kolmira-bench";
  std::string Display;
  int WarmupRuns = 0;
  std::vector<TRunRecord> Runs;
};

void PrintText(std::ostream& out, const TReport& report);
void PrintJson(std::ostream& out, const TReport& report);

}  // namespace Runner
