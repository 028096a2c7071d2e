#include <array>
#include <map>
#include <utility>

#include "app/history/store/Store.h"

namespace History {

namespace {

constexpr std::array<std::pair<TDecisionKind, const char*>, 4> kNames{{
    {TDecisionKind::Accept, "accept"},
    {TDecisionKind::Exclude, "exclude"},
    {TDecisionKind::Include, "include"},
    {TDecisionKind::Delete, "delete"},
}};

}  // namespace

const char* DecisionName(TDecisionKind kind) {
  for (const auto& [each, name] : kNames)
    if (each == kind) return name;
  return "?";
}

std::optional<TDecisionKind> DecisionKindOf(const std::string& name) {
  for (const auto& [kind, each] : kNames)
    if (name == each) return kind;
  return std::nullopt;
}

std::vector<std::int64_t> ExcludedIds(const std::vector<TDecision>& decisions) {
  std::map<std::int64_t, bool> excluded;
  for (const TDecision& decision : decisions) {
    if (decision.Kind == TDecisionKind::Exclude) excluded[decision.SeriesId] = true;
    if (decision.Kind == TDecisionKind::Include) excluded[decision.SeriesId] = false;
  }
  std::vector<std::int64_t> ids;
  for (const auto& [id, out] : excluded)
    if (out) ids.push_back(id);
  return ids;
}

}  // namespace History
