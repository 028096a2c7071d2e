// What kolmira-floor prints: the runs and their summary, as aligned text or
// as one JSON object of the same shape as kolmira-bench's, so one script
// reads both.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "FloorRun.h"

namespace Floor {

struct Report {
  std::string Display;
  int WarmupRuns = 0;
  std::vector<RunRecord> Runs;
};

void PrintText(std::ostream& out, const Report& report);
void PrintJson(std::ostream& out, const Report& report);

}  // namespace Floor
