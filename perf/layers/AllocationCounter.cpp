// The replaceable global allocation functions, counting and then handing
// the work to malloc. Replacing the plain and the nothrow forms is enough:
// the array forms default to these. The sized delete is defined too, as
// g++ asks whenever the unsized one is replaced.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace LayerBench {
namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

std::uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

}  // namespace LayerBench

void* operator new(std::size_t size) {
  LayerBench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  LayerBench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
