// What a result says about where it was taken (its environment and the
// version of the program that wrote it), as labelled text, and which
// entries differ between results.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/result/Environment.h"

namespace Runner::Compare {

// Label and value, e.g. {"window manager", "Openbox"}, in a fixed order.
using TEnvironmentLabels = std::vector<std::pair<std::string, std::string>>;

// The entries of a result's environment; `version` empty: not recorded.
// An entry the file lacks reads "(not recorded)" (the environment only
// describes the measurement), a window manager that was not running
// "none". The time of the run is left out, as it always differs.
TEnvironmentLabels LabelsOf(const Model::TEnvironment& environment, const std::string& version);

struct TEnvironmentDifference {
  std::string Label;
  std::vector<std::string> Values;  // one per environment, in order
};

// The entries whose value is not the same in all environments.
std::vector<TEnvironmentDifference> Differences(
    const std::vector<TEnvironmentLabels>& environments);

}  // namespace Runner::Compare
