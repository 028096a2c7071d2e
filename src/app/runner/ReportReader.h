// The runner's report read back from the JSON object it printed, so that a
// stored series prints as the runner printed it. Fields a result of an
// older version lacks stay as a report without them prints (no precision,
// no noise, no environment).
#pragma once

#include <nlohmann/json.hpp>

#include "app/runner/Report.h"

namespace Runner {

// `result` is an object with a "runs" array; a field of the wrong kind
// throws nlohmann::json::exception.
TReport ReportFromJson(const nlohmann::json& result);

}  // namespace Runner
