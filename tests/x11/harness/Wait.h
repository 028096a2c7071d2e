// How tests synchronise with the server and the program: re-check a
// condition with a short pause until it holds or the time is up.
#pragma once

#include <chrono>
#include <thread>

namespace testx {

constexpr std::chrono::milliseconds kDefaultWait{5000};

// Returns true as soon as `condition()` does; false if it still fails after
// `timeout`. The condition is checked at least once, and once more at the
// deadline, so a slow machine only makes a passing test slower.
template <typename Condition>
bool WaitUntil(Condition&& condition, std::chrono::milliseconds timeout = kDefaultWait,
               std::chrono::milliseconds pause = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(pause);
  }
}

}  // namespace testx
