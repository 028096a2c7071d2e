// What makes two series comparable: the fields of a result's environment
// that change the score (the CPU model and count, the X server and its
// release, the screen's size and depth, the window manager, the font and
// the ppi), hashed into a short key. The kernel, the time and the label are
// left out: a kernel update on the same machine is a change to look for in
// its history, not another machine.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/result/Environment.h"

namespace History {

// The fields in a fixed order, each by name and value (null where the
// result does not record it), for the key and for naming what differs.
std::vector<std::pair<std::string, nlohmann::json>> MachineFields(
    const Model::TEnvironment& environment);

std::string MachineKey(const Model::TEnvironment& environment);

// Eight hex digits; none when the result records no environment (results
// older than the environment record) or one that cannot be read.
std::optional<std::string> MachineKey(const nlohmann::json& result);

}  // namespace History
