// Counts every allocation made through the global operator new, so a
// benchmark can report how many its loop made.
#pragma once

#include <cstdint>

namespace LayerBench {

// Allocations through operator new (any form) since the program started.
std::uint64_t AllocationCount();

}  // namespace LayerBench
