/*
 * Flattens the environment of a parsed result document into labelled text and finds the entries
 * that differ between several results. EnvironmentOf looks up each value by its key path with
 * Text, and Joined merges pairs of values into one entry. It builds the same labels in the same
 * order for every document, which lets Differences compare results by position.
 * BadEnvironmentNumber works apart from these, on the JSON itself, and reports the first count
 * that is out of range.
 */
#include "app/runner/compare/Environment.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "app/runner/compare/ResultKeys.h"

namespace Runner::Compare {
namespace {

// Joined recognises a missing half by comparing with this text, so Text has to return exactly it.
constexpr const char* kNotRecorded = "(not recorded)";

// The value at a path of keys as text: strings as they are, numbers as
// written, null as "none" (a window manager that is not running).
std::string Text(const nlohmann::json& document, std::initializer_list<const char*> path) {
  const nlohmann::json* node = &document;
  for (const char* key : path) {
    // Both checks come before the lookup below: on a const object, operator[] requires the key to
    // exist.
    if (!node->is_object() || !node->contains(key)) return kNotRecorded;
    node = &(*node)[key];
  }
  if (node->is_null()) return "none";
  if (node->is_string()) return node->get<std::string>();
  return node->dump();
}

// Two missing halves collapse into one "(not recorded)"; a single missing half stays visible, as
// in "1920 x (not recorded)".
std::string Joined(std::string first, const std::string& separator, const std::string& second) {
  if (first == kNotRecorded && second == kNotRecorded) return first;
  return first + separator + second;
}

}  // namespace

std::string BadEnvironmentNumber(const nlohmann::json& environment) {
  constexpr double kMax = 4294967295;
  const std::vector<std::vector<const char*>> counts{
      {Key::kXServer, Key::kRelease}, {Key::kScreen, Key::kWidth}, {Key::kScreen, Key::kHeight},
      {Key::kScreen, Key::kDepth},    {Key::kPixelsPerInch},       {Key::kCpu, Key::kCount}};
  for (const auto& path : counts) {
    const nlohmann::json* node = &environment;
    std::string name;
    for (const char* key : path) {
      node = node->is_object() && node->contains(key) ? &(*node)[key] : nullptr;
      if (node == nullptr) break;
      // Appended piece by piece: GCC 12 at -O3 warns of a false overlap
      // (-Wrestrict) in operator+ of a literal and a string.
      if (!name.empty()) name += '.';
      name += key;
    }
    // A missing entry or one that is not a number is accepted here; Text can still show it.
    if (node == nullptr || !node->is_number()) continue;
    const double value = node->get<double>();
    // 24 and 24.0 pass; 1920.5 fails because its floor is 1920, and -1 fails the lower bound.
    if (value >= 0 && value <= kMax && value == std::floor(value)) continue;
    return "environment: field \"" + name + "\" is " + node->dump() +
           ", not a whole number from 0 to 4294967295";
  }
  return {};
}

TEnvironment EnvironmentOf(const nlohmann::json& document) {
  // at() throws when the key is absent, so the caller must make sure that the object exists.
  const nlohmann::json& e = document.at(Key::kEnvironment);
  return {
      {"program version", Text(document, {Key::kVersion})},
      {"X server", Joined(Text(e, {Key::kXServer, Key::kVendor}), ", release ",
                          Text(e, {Key::kXServer, Key::kRelease}))},
      {"screen",
       Joined(Text(e, {Key::kScreen, Key::kWidth}), " x ", Text(e, {Key::kScreen, Key::kHeight}))},
      {"depth", Text(e, {Key::kScreen, Key::kDepth})},
      {"window manager", Text(e, {Key::kWindowManager})},
      {"ppi", Text(e, {Key::kPixelsPerInch})},
      {"font",
       Joined(Text(e, {Key::kFont, Key::kFamily}), " in ", Text(e, {Key::kFont, Key::kFile}))},
      {"CPU",
       Joined(Text(e, {Key::kCpu, Key::kModel}), ", count ", Text(e, {Key::kCpu, Key::kCount}))},
      {"kernel", Text(e, {Key::kKernel})},
  };
}

// Entries are matched by index and not by label, so the lists must have equal length and order.
std::vector<TEnvironmentDifference> Differences(const std::vector<TEnvironment>& environments) {
  std::vector<TEnvironmentDifference> differences;
  if (environments.empty()) return differences;
  for (std::size_t entry = 0; entry < environments.front().size(); ++entry) {
    TEnvironmentDifference difference{environments.front()[entry].first, {}};
    bool differs = false;
    for (const TEnvironment& environment : environments) {
      difference.Values.push_back(environment[entry].second);
      differs = differs || difference.Values.back() != difference.Values.front();
    }
    if (differs) differences.push_back(std::move(difference));
  }
  return differences;
}

}  // namespace Runner::Compare
