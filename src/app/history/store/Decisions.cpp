/*
 * Gives decision kinds their names and back through one table, and replays a list of decisions, in
 * the order given, to find which series are excluded at its end.
 */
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

std::map<std::int64_t, TDecision> Exclusions(const std::vector<TDecision>& decisions) {
  std::map<std::int64_t, TDecision> excluded;
  for (const TDecision& decision : decisions) {
    // A later decision on the same series wins: exclude, include, exclude leaves the last
    // exclusion with its own reason. Accept and Delete change nothing here.
    if (decision.Kind == TDecisionKind::Exclude) excluded[decision.SeriesId] = decision;
    if (decision.Kind == TDecisionKind::Include) excluded.erase(decision.SeriesId);
  }
  return excluded;
}

std::vector<std::int64_t> ExcludedIds(const std::vector<TDecision>& decisions) {
  std::vector<std::int64_t> ids;
  // The map is ordered by series id, so the ids come out ascending and without duplicates.
  for (const auto& [id, exclusion] : Exclusions(decisions)) ids.push_back(id);
  return ids;
}

}  // namespace History
