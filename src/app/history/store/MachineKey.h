// What makes two series comparable, in three parts of a result's
// environment:
// - the machine: the hardware and system that the score is a property of
//   (CPU model and count, memory), hashed into the machine key;
// - the setup: how the desktop was set up for the series (the X server's
//   vendor, the screen's size and depth, the window manager and whether
//   something composites, the font and the ppi), hashed into the setup key.
//   One machine measured at depth 16 and at depth 24 is one machine with
//   two setups, compared side by side;
// - the versions under test (the X server's release, the kernel, the
//   program's version): not a key at all. A change of version is an event
//   in one machine and setup's history, judged against the level before it:
//   a release that slows the drawing is the regression to catch, not
//   another machine.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/result/Environment.h"

namespace History {

// A field by name and value (null where the result does not record it), in
// a fixed order: for the keys and for naming what changed.
using TField = std::pair<std::string, nlohmann::json>;

std::vector<TField> MachineFields(const Model::TEnvironment& environment);
std::vector<TField> SetupFields(const Model::TEnvironment& environment);
// `programVersion`: the result's "version"; none when it records none.
std::vector<TField> VersionFields(const Model::TEnvironment& environment,
                                  const std::optional<std::string>& programVersion);

// The X.Org server's VendorRelease (major * 10^7 + minor * 10^5 + patch *
// 10^3 + snapshot) as its release is named: 12101007 is "21.1.7" (the
// server has numbered its releases 1.20, 21.1, ... since 2021), 11804000
// "1.18.4".
std::string ServerReleaseText(std::int64_t release);

// Eight hex digits each.
std::string MachineKey(const Model::TEnvironment& environment);
std::string SetupKey(const Model::TEnvironment& environment);

// The result's environment; none when it records none (results older than
// the environment record) or one that cannot be read.
std::optional<Model::TEnvironment> EnvironmentOf(const nlohmann::json& result);
std::optional<std::string> MachineKey(const nlohmann::json& result);
std::optional<std::string> SetupKey(const nlohmann::json& result);
// The result's versions; every value null when it records no environment.
std::vector<TField> VersionFields(const nlohmann::json& result);

}  // namespace History
