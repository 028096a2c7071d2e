#include "app/runner/Validity.h"

#include <array>
#include <cstdint>
#include <string>

namespace Runner {

namespace {

struct TFault {
  // How many times the run had the fault (0: not at all).
  std::uint32_t (*Count)(const TRunChecks&);
  const char* One;     // a run's reason when the count is 1
  const char* Many;    // ... otherwise, after the count
  const char* Series;  // the series' reason, before the runs that had it
  bool Counted;        // whether the series' reason gives the total
};

const std::array<TFault, 3> kFaults{{
    {[](const TRunChecks& c) -> std::uint32_t { return c.FullyVisibleAtStart ? 0 : 1; },
     "the window was not fully visible when the run started", "",
     "the window was not fully visible at the start of", false},
    {[](const TRunChecks& c) { return c.MovesNotCarriedOut; },
     "1 window move was not carried out by the window manager",
     "window moves were not carried out by the window manager",
     "window moves were not carried out by the window manager in", true},
    {[](const TRunChecks& c) { return c.ProtocolErrors; }, "1 X protocol error occurred",
     "X protocol errors occurred", "X protocol errors occurred in", true},
}};

// "run 4", "runs 1-3, 5, 7-9".
std::string RunList(const std::vector<std::size_t>& numbers) {
  std::string text = numbers.size() == 1 ? "run " : "runs ";
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    if (i > 0) text += ", ";
    text += std::to_string(numbers[i]);
    if (last > i) {
      text += '-';
      text += std::to_string(numbers[last]);
    }
    i = last + 1;
  }
  return text;
}

std::string ManagerName(const std::string& name) { return name.empty() ? "none" : name; }

// "the window manager changed during run 3 (none -> Openbox)"; a manager
// that framed the window anew or was restarted keeps its name.
std::string ManagerChangeReason(const std::string& before, const std::string& after,
                                const std::string& when) {
  if (before == after) {
    return "the window manager (" + ManagerName(after) +
           ") took over or gave up the window during " + when;
  }
  return "the window manager changed during " + when + " (" + ManagerName(before) + " -> " +
         ManagerName(after) + ")";
}

}  // namespace

std::vector<std::string> RunInvalidReasons(const TRunChecks& checks) {
  std::vector<std::string> reasons;
  for (const TFault& fault : kFaults) {
    const std::uint32_t count = fault.Count(checks);
    if (count == 1) reasons.emplace_back(fault.One);
    if (count > 1) reasons.push_back(std::to_string(count) + " " + fault.Many);
  }
  if (checks.WindowManagerChanged) {
    reasons.push_back(
        ManagerChangeReason(checks.WindowManagerBefore, checks.WindowManagerAfter, "the run"));
  }
  return reasons;
}

std::vector<std::string> SeriesInvalidReasons(const std::vector<TRunRecord>& runs) {
  std::vector<std::string> reasons;
  for (const TFault& fault : kFaults) {
    std::vector<std::size_t> numbers;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::uint32_t count = fault.Count(runs[i].Checks);
      if (count > 0) numbers.push_back(i + 1);
      total += count;
    }
    if (numbers.empty()) continue;
    std::string reason = fault.Series;
    reason += ' ';
    reason += RunList(numbers);
    if (fault.Counted) {
      reason += " (";
      reason += std::to_string(total);
      reason += " in all)";
    }
    reasons.push_back(reason);
  }
  // From the manager before the first change to the one after the last.
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].Checks.WindowManagerChanged) changed.push_back(i + 1);
  }
  if (!changed.empty()) {
    reasons.push_back(ManagerChangeReason(runs[changed.front() - 1].Checks.WindowManagerBefore,
                                          runs[changed.back() - 1].Checks.WindowManagerAfter,
                                          RunList(changed)));
  }
  return reasons;
}

}  // namespace Runner
