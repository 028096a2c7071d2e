// Reads what a series ran on (the result model's environment, Model::TEnvironment)
// from the display and the machine.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "app/result/Environment.h"

// Declared, not included: the runner's tests of the pieces below need
// nothing else of the system layer.
namespace sys {
class System;
class Probe;
enum class FontId : std::uint32_t;
}  // namespace sys

namespace Runner {

// Reads the environment through `system` and the same backend's `probe` (a
// few round trips: not during a run) for the window font `font`, the runs
// having started at `started`.
Model::TEnvironment ReadEnvironment(sys::System& system, sys::Probe& probe, sys::FontId font,
                                    std::time_t started);

// "2026-12-18T17:40:00Z".
std::string IsoUtc(std::time_t time);

}  // namespace Runner
