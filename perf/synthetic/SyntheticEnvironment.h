// The environment the perf programs' synthetic series claim: one desktop
// (Xvfb-like server, Openbox, DejaVu Sans) on which only the CPU, its count
// and the time change, so that the CPU model alone tells machine keys apart.
#pragma once

#include <string>
#include <utility>

#include "app/result/Environment.h"

namespace Perf {

inline Model::TEnvironment SyntheticEnvironment(std::string cpu, int cpus, std::string timeUtc) {
  return Model::TEnvironment{"The X.Org Foundation",
                             12101007,
                             1920,
                             1080,
                             24,
                             "Openbox",
                             96,
                             "DejaVu Sans",
                             "/usr/share/fonts/dejavu.ttf",
                             std::move(cpu),
                             cpus,
                             "Linux 6.1.0 x86_64",
                             std::move(timeUtc)};
}

}  // namespace Perf
