// What a result says about where it was taken (the "environment" object and
// the version of the program that wrote it), flattened into labelled text,
// and which entries differ between results.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>
#include <vector>

namespace Runner::Compare {

// Label and value, e.g. {"window manager", "Openbox"}, in a fixed order.
using TEnvironment = std::vector<std::pair<std::string, std::string>>;

// The entries of a result document that has an "environment" object. The
// object is informational: an entry it lacks reads "(not recorded)" rather
// than making the file unusable. The time of the run is left out, as it
// always differs.
TEnvironment EnvironmentOf(const nlohmann::json& document);

// What is wrong with a number of the "environment" object, empty when
// nothing: the counts the runner writes (X server release, screen size and
// depth, ppi, CPU count) are whole numbers from 0 to 4294967295 when they
// are numbers at all. E.g. "environment: field \"screen.width\" is 1e+308,
// not a whole number from 0 to 4294967295".
std::string BadEnvironmentNumber(const nlohmann::json& environment);

struct TEnvironmentDifference {
  std::string Label;
  std::vector<std::string> Values;  // one per environment, in order
};

// The entries whose value is not the same in all environments.
std::vector<TEnvironmentDifference> Differences(const std::vector<TEnvironment>& environments);

}  // namespace Runner::Compare
