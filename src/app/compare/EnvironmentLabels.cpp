/*
 * Turns an environment into a fixed list of labelled texts and finds the entries that differ.
 * LabelsOf writes a placeholder for what is absent, so its lists have the same length and order
 * whatever was recorded. Differences depends on that, as it matches entries by position and not by
 * label.
 */
#include "app/compare/EnvironmentLabels.h"

#include <optional>

namespace Runner::Compare {
namespace {

constexpr const char* kNotRecorded = "(not recorded)";

std::string Text(const std::optional<std::string>& value) { return value.value_or(kNotRecorded); }

std::string Text(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : kNotRecorded;
}

std::string Joined(std::string first, const std::string& separator, const std::string& second) {
  // Two absent halves collapse into one placeholder; with only one absent, the text keeps both, as
  // in "1920 x (not recorded)".
  if (first == kNotRecorded && second == kNotRecorded) return first;
  return first + separator + second;
}

}  // namespace

TEnvironmentLabels LabelsOf(const Model::TEnvironment& e, const std::string& version) {
  return {
      {"program version", version.empty() ? kNotRecorded : version},
      {"X server", Joined(Text(e.ServerVendor), ", release ", Text(e.ServerRelease))},
      {"screen", Joined(Text(e.ScreenWidth), " x ", Text(e.ScreenHeight))},
      {"depth", Text(e.Depth)},
      {"window manager",
       e.WindowManager && e.WindowManager->empty() ? "none" : Text(e.WindowManager)},
      {"compositing", e.Compositing ? (*e.Compositing ? "yes" : "no") : kNotRecorded},
      {"ppi", Text(e.PixelsPerInch)},
      {"font", Joined(Text(e.FontFamily), " in ", Text(e.FontFile))},
      {"CPU", Joined(Text(e.CpuModel), ", count ", Text(e.CpuCount))},
      {"memory", e.MemoryMib ? std::to_string(*e.MemoryMib) + " MiB" : kNotRecorded},
      {"kernel", Text(e.Kernel)},
  };
}

std::vector<TEnvironmentDifference> Differences(
    const std::vector<TEnvironmentLabels>& environments) {
  std::vector<TEnvironmentDifference> differences;
  if (environments.empty()) return differences;
  // The first list sets the number of entries, so no other list may be shorter.
  for (std::size_t entry = 0; entry < environments.front().size(); ++entry) {
    TEnvironmentDifference difference{environments.front()[entry].first, {}};
    bool differs = false;
    for (const TEnvironmentLabels& environment : environments) {
      difference.Values.push_back(environment[entry].second);
      // Comparing with the first value is enough to find any difference. A placeholder against a
      // real value counts as one.
      differs = differs || difference.Values.back() != difference.Values.front();
    }
    if (differs) differences.push_back(std::move(difference));
  }
  return differences;
}

}  // namespace Runner::Compare
