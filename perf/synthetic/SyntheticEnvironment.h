// The environment the perf programs' synthetic series claim: one desktop
// (Xvfb-like server, Openbox, DejaVu Sans) on which only the CPU, its count
// and the time change, so that the CPU model alone tells machine keys apart.
#pragma once

#include <string>
#include <utility>

#include "app/result/Environment.h"

namespace Perf {

inline Model::TEnvironment SyntheticEnvironment(std::string cpu, int cpus, std::string timeUtc) {
  return Model::TEnvironment{.ServerVendor = "The X.Org Foundation",
                             .ServerRelease = 12101007,
                             .ScreenWidth = 1920,
                             .ScreenHeight = 1080,
                             .Depth = 24,
                             .WindowManager = "Openbox",
                             .PixelsPerInch = 96,
                             .FontFamily = "DejaVu Sans",
                             .FontFile = "/usr/share/fonts/dejavu.ttf",
                             .CpuModel = std::move(cpu),
                             .CpuCount = cpus,
                             .Kernel = "Linux 6.1.0 x86_64",
                             .TimeUtc = std::move(timeUtc)};
}

}  // namespace Perf
