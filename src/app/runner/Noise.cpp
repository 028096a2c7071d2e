#include "app/runner/Noise.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <numeric>

#include "app/stats/Statistics.h"

namespace Runner {

namespace {

std::string Percent(double value, bool sign = false) {
  char text[32];
  std::snprintf(text, sizeof text, sign ? "%+.1f %%" : "%.1f %%", value);
  return text;
}

std::optional<std::uint64_t> Delta(const std::optional<std::uint64_t>& before,
                                   const std::optional<std::uint64_t>& after) {
  if (!before || !after || *after < *before) return std::nullopt;
  return *after - *before;
}

// "a", "a or b", "a, b or c".
std::string Alternatives(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

// What the machine's settings and other processes did, and what to do
// about it, appended to `seen` and `remedies`.
void MachineCauses(const TNoise& noise, std::vector<std::string>& seen,
                   std::vector<std::string>& remedies) {
  if (noise.OthersPercent && *noise.OthersPercent >= kNoisyOthersPercent) {
    seen.push_back("other processes took " + Percent(*noise.OthersPercent) + " of the CPU time");
    remedies.emplace_back("stop other work on the machine");
  }
  if (noise.Governor != kUnknown && noise.Governor != "performance") {
    seen.push_back("the CPU governor is " + noise.Governor);
    remedies.emplace_back("set the governor to performance");
  }
  if (noise.Boost == "on") {
    seen.emplace_back("boost is on");
    remedies.emplace_back("turn boost off");
  }
}

constexpr double kLongestSuggestedSeconds = 3600;

constexpr const char* kInTurn =
    "compare several series a side, taken in turn (compare A1 A2 ... -- B1 B2 ...)";

// What more measuring would do for a series that missed its precision (or
// had a fixed number of runs). The interval of the median narrows with the
// square root of the runs, so a machine whose noise holds still needs
// (reached / goal)² times the time; one that drifted during the series
// would drift in the longer one too, and only series taken in turn with
// the other side's cancel that out.
std::string MoreMeasuring(const TPrecision& precision, bool drifted) {
  if (!precision.GoalPercent) return "measure more runs (--runs) or to a precision (--precision)";
  if (drifted) return std::string(kInTurn) + ", as more time does not help a machine that drifts";
  if (precision.Seconds <= 0 || !precision.ReachedPercent || *precision.GoalPercent <= 0) {
    return "allow more time (--max-time)";
  }
  const double ratio = *precision.ReachedPercent / *precision.GoalPercent;
  const double seconds = std::ceil(precision.Seconds * ratio * ratio / 10) * 10;
  // Past an hour the figure would only be a large number to no purpose.
  if (seconds > kLongestSuggestedSeconds) {
    return "allow more time (--max-time), though at this variation the goal would take over an "
           "hour";
  }
  char text[96];
  std::snprintf(text, sizeof text,
                "allow more time (about %.0f s at this variation: --max-time %.0f)", seconds,
                seconds);
  return text;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace

std::optional<double> OthersPercent(const TSystemSample& before, const TSystemSample& after,
                                    bool serverKnown) {
  if (!before.Cpu || !after.Cpu || after.Cpu->Total <= before.Cpu->Total) return std::nullopt;
  const auto total = static_cast<double>(after.Cpu->Total - before.Cpu->Total);
  const auto busy = static_cast<double>(after.Cpu->Total - after.Cpu->Idle) -
                    static_cast<double>(before.Cpu->Total - before.Cpu->Idle);
  double ours = static_cast<double>(Delta(before.OwnTicks, after.OwnTicks).value_or(0));
  if (serverKnown) {
    ours += static_cast<double>(Delta(before.ServerTicks, after.ServerTicks).value_or(0));
  }
  // Each count is sampled on its own tick: ours can exceed the total's
  // share by a tick or two.
  return std::max(0.0, busy - ours) / total * 100;
}

std::optional<double> VariationPercent(const std::vector<double>& times) {
  const std::size_t n = times.size();
  if (n < 2) return std::nullopt;
  const double mean = std::accumulate(times.begin(), times.end(), 0.0) / n;
  if (mean <= 0) return std::nullopt;
  double squares = 0;
  for (double time : times) squares += (time - mean) * (time - mean);
  return std::sqrt(squares / (n - 1)) / mean * 100;
}

// An odd run in the middle belongs to neither half.
std::optional<double> TrendPercent(const std::vector<double>& times) {
  const std::size_t half = times.size() / 2;
  if (half < 2) return std::nullopt;
  const double first = Model::Median({times.begin(), times.begin() + half});
  const double second = Model::Median({times.end() - half, times.end()});
  if (first <= 0) return std::nullopt;
  return (second / first - 1) * 100;
}

TNoise NoiseOf(const TSystemSample& before, const TSystemSample& after, int serverPid,
               const std::vector<double>& times) {
  TNoise noise;
  noise.LoadBefore = before.Load;
  noise.LoadAfter = after.Load;
  noise.Governor = Governor();
  noise.Boost = Boost();
  noise.CpuCount = sysconf(_SC_NPROCESSORS_ONLN);
  const bool serverKnown = serverPid > 0 && Delta(before.ServerTicks, after.ServerTicks);
  noise.ServerPid = serverKnown ? serverPid : 0;
  noise.OthersPercent = OthersPercent(before, after, serverKnown);
  noise.VariationPercent = VariationPercent(times);
  noise.TrendPercent = TrendPercent(times);
  return noise;
}

std::string NoiseWarning(const TNoise& noise, const TPrecision& precision) {
  const bool drifted = noise.TrendPercent && precision.ReachedPercent &&
                       std::abs(*noise.TrendPercent) > 2 * *precision.ReachedPercent;
  const bool varied = noise.VariationPercent && *noise.VariationPercent > kNoisyVariationPercent;
  const bool limited = precision.GoalPercent ? !precision.Reached() : varied;
  if (!limited && !drifted) return {};

  std::vector<std::string> seen;
  if (noise.VariationPercent) {
    seen.push_back("the runs' times vary by " + Percent(*noise.VariationPercent));
  }
  if (drifted) {
    seen.push_back("the second half's median is " + Percent(*noise.TrendPercent, true) +
                   " from the first's");
  }
  std::vector<std::string> remedies;
  MachineCauses(noise, seen, remedies);
  // Nothing else ran: the machine's own speed varied, which no quieting
  // of this machine mends.
  const bool ownNoise = remedies.empty() && noise.OthersPercent.has_value();
  if (ownNoise) {
    seen.push_back("while other processes took only " + Percent(*noise.OthersPercent) +
                   " of the CPU time");
  }
  if (limited) {
    remedies.push_back(MoreMeasuring(precision, drifted));
  } else if (remedies.empty()) {
    remedies.emplace_back(ownNoise ? kInTurn : "take the series on a quieter machine");
  }
  std::string line = "noise limits the precision";
  if (precision.ReachedPercent) {
    line += " (±" + Percent(*precision.ReachedPercent);
    if (precision.GoalPercent) line += ", goal ±" + Percent(*precision.GoalPercent);
    line += ")";
  }
  return line + ": " + Joined(seen) + "; " + Alternatives(remedies);
}

std::string SystemWarning(const TNoise& noise) {
  std::vector<std::string> seen;
  std::vector<std::string> remedies;
  MachineCauses(noise, seen, remedies);
  if (seen.empty()) return {};
  return "the machine would disturb a measurement: " + Joined(seen) + "; " + Alternatives(remedies);
}

}  // namespace Runner
