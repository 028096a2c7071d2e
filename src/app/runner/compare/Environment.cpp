#include "app/runner/compare/Environment.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace Runner::Compare {
namespace {

constexpr const char* kNotRecorded = "(not recorded)";

// The value at a path of keys as text: strings as they are, numbers as
// written, null as "none" (a window manager that is not running).
std::string Text(const nlohmann::json& document, std::initializer_list<const char*> path) {
  const nlohmann::json* node = &document;
  for (const char* key : path) {
    if (!node->is_object() || !node->contains(key)) return kNotRecorded;
    node = &(*node)[key];
  }
  if (node->is_null()) return "none";
  if (node->is_string()) return node->get<std::string>();
  return node->dump();
}

std::string Joined(std::string first, const std::string& separator, const std::string& second) {
  if (first == kNotRecorded && second == kNotRecorded) return first;
  return first + separator + second;
}

}  // namespace

std::string BadEnvironmentNumber(const nlohmann::json& environment) {
  constexpr double kMax = 4294967295;
  const std::vector<std::vector<const char*>> counts{{"x_server", "release"}, {"screen", "width"},
                                                     {"screen", "height"},    {"screen", "depth"},
                                                     {"pixels_per_inch"},     {"cpu", "count"}};
  for (const auto& path : counts) {
    const nlohmann::json* node = &environment;
    std::string name;
    for (const char* key : path) {
      node = node->is_object() && node->contains(key) ? &(*node)[key] : nullptr;
      if (node == nullptr) break;
      name += (name.empty() ? "" : ".") + std::string(key);
    }
    if (node == nullptr || !node->is_number()) continue;
    const double value = node->get<double>();
    if (value >= 0 && value <= kMax && value == std::floor(value)) continue;
    return "environment: field \"" + name + "\" is " + node->dump() +
           ", not a whole number from 0 to 4294967295";
  }
  return {};
}

TEnvironment EnvironmentOf(const nlohmann::json& document) {
  const nlohmann::json& e = document.at("environment");
  return {
      {"program version", Text(document, {"version"})},
      {"X server",
       Joined(Text(e, {"x_server", "vendor"}), ", release ", Text(e, {"x_server", "release"}))},
      {"screen", Joined(Text(e, {"screen", "width"}), " x ", Text(e, {"screen", "height"}))},
      {"depth", Text(e, {"screen", "depth"})},
      {"window manager", Text(e, {"window_manager"})},
      {"ppi", Text(e, {"pixels_per_inch"})},
      {"font", Joined(Text(e, {"font", "family"}), " in ", Text(e, {"font", "file"}))},
      {"CPU", Joined(Text(e, {"cpu", "model"}), ", count ", Text(e, {"cpu", "count"}))},
      {"kernel", Text(e, {"kernel"})},
  };
}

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
