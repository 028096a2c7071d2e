#include "app/runner/Validity.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Runner {

namespace {

using Model::TSeries;

enum class TFaultId : std::size_t {
  NotFullyVisible,
  MovesNotCarriedOut,
  ProtocolErrors,
  WindowManagerChanged,
  DrawingDiffers,
  Count,
};

// The runs of a series that had one fault.
struct TFaultRuns {
  std::vector<std::size_t> Numbers;  // from 1, ascending; never empty
  std::uint64_t Total = 0;           // how many times they had it in all
  const TRunChecks* First = nullptr;
  const TRunChecks* Last = nullptr;
};

// A fault of a run has Count, RunReason and RunsReason: how many times the
// run had it (0: not at all), the run's reason for a count above 0, and the
// series' one reason for the runs that had it. A fault of the series as a
// whole has SeriesReasons alone: its reasons, none when it did not occur.
struct TFault {
  TFaultId Id;
  std::uint32_t (*Count)(const TRunChecks&);
  std::string (*RunReason)(const TRunChecks&, std::uint32_t count);
  std::string (*RunsReason)(const TFaultRuns&);
  std::vector<std::string> (*SeriesReasons)(const TSeries&);
};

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

// `one` for a count of 1, else the count before `many`.
std::string Counted(std::uint32_t count, const char* one, const char* many) {
  return count == 1 ? one : std::to_string(count) + " " + many;
}

// "... in runs 1-3 (12 in all)".
std::string InRunsCounted(const char* what, const TFaultRuns& runs) {
  return std::string(what) + " in " + RunList(runs.Numbers) + " (" + std::to_string(runs.Total) +
         " in all)";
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

constexpr std::array<TFault, std::size_t(TFaultId::Count)> kFaults{{
    {TFaultId::NotFullyVisible,
     [](const TRunChecks& c) -> std::uint32_t { return c.FullyVisibleAtStart ? 0 : 1; },
     [](const TRunChecks&, std::uint32_t) -> std::string {
       return "the window was not fully visible when the run started";
     },
     [](const TFaultRuns& runs) {
       return "the window was not fully visible at the start of " + RunList(runs.Numbers);
     },
     nullptr},
    {TFaultId::MovesNotCarriedOut, [](const TRunChecks& c) { return c.MovesNotCarriedOut; },
     [](const TRunChecks&, std::uint32_t count) {
       return Counted(count, "1 window move was not carried out by the window manager",
                      "window moves were not carried out by the window manager");
     },
     [](const TFaultRuns& runs) {
       return InRunsCounted("window moves were not carried out by the window manager", runs);
     },
     nullptr},
    {TFaultId::ProtocolErrors, [](const TRunChecks& c) { return c.ProtocolErrors; },
     [](const TRunChecks&, std::uint32_t count) {
       return Counted(count, "1 X protocol error occurred", "X protocol errors occurred");
     },
     [](const TFaultRuns& runs) { return InRunsCounted("X protocol errors occurred", runs); },
     nullptr},
    // From the manager before the first change to the one after the last.
    {TFaultId::WindowManagerChanged,
     [](const TRunChecks& c) -> std::uint32_t { return c.WindowManagerChanged ? 1 : 0; },
     [](const TRunChecks& c, std::uint32_t) {
       return ManagerChangeReason(c.WindowManagerBefore, c.WindowManagerAfter, "the run");
     },
     [](const TFaultRuns& runs) {
       return ManagerChangeReason(runs.First->WindowManagerBefore, runs.Last->WindowManagerAfter,
                                  RunList(runs.Numbers));
     },
     nullptr},
    {TFaultId::DrawingDiffers, nullptr, nullptr, nullptr,
     [](const TSeries& series) {
       std::vector<std::string> reasons;
       if (!series.Verification) return reasons;
       for (const Model::TVerificationPoint& point : series.Verification->Points) {
         if (point.DifferingPixels == 0) continue;
         reasons.push_back("the drawing differs from the reference after " + point.After + " in " +
                           std::to_string(point.DifferingPixels) + " pixels");
       }
       return reasons;
     }},
}};

// Each fault once, in its identifier's place, and either a run's or the
// series' own.
constexpr bool EachFaultOnce() {
  for (std::size_t i = 0; i < kFaults.size(); ++i) {
    const TFault& fault = kFaults[i];
    const bool ofRun = fault.Count != nullptr && fault.RunReason != nullptr &&
                       fault.RunsReason != nullptr && fault.SeriesReasons == nullptr;
    const bool ofSeries = fault.Count == nullptr && fault.RunReason == nullptr &&
                          fault.RunsReason == nullptr && fault.SeriesReasons != nullptr;
    if (std::size_t(fault.Id) != i || ofRun == ofSeries) return false;
  }
  return true;
}
static_assert(EachFaultOnce());

// The runs that had a run's `fault`; none: no run had it.
std::optional<TFaultRuns> RunsWith(const TFault& fault, const std::vector<TRunRecord>& runs) {
  TFaultRuns with;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::uint32_t count = fault.Count(runs[i].Checks);
    if (count == 0) continue;
    with.Numbers.push_back(i + 1);
    with.Total += count;
    if (with.First == nullptr) with.First = &runs[i].Checks;
    with.Last = &runs[i].Checks;
  }
  if (with.Numbers.empty()) return std::nullopt;
  return with;
}

}  // namespace

std::vector<std::string> RunInvalidReasons(const TRunChecks& checks) {
  std::vector<std::string> reasons;
  for (const TFault& fault : kFaults) {
    if (fault.Count == nullptr) continue;
    if (const std::uint32_t count = fault.Count(checks); count > 0)
      reasons.push_back(fault.RunReason(checks, count));
  }
  return reasons;
}

std::vector<std::string> SeriesInvalidReasons(const TSeries& series) {
  std::vector<std::string> reasons;
  for (const TFault& fault : kFaults) {
    if (fault.Count == nullptr) {
      for (std::string& reason : fault.SeriesReasons(series)) reasons.push_back(std::move(reason));
    } else if (const std::optional<TFaultRuns> runs = RunsWith(fault, series.Runs)) {
      reasons.push_back(fault.RunsReason(*runs));
    }
  }
  return reasons;
}

void Judge(TSeries& series) {
  for (TRunRecord& run : series.Runs) run.InvalidReasons = RunInvalidReasons(run.Checks);
  series.ValidityChecked = true;
  series.InvalidReasons = SeriesInvalidReasons(series);
}

}  // namespace Runner
