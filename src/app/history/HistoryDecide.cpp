/*
 * Carries out one decision on one series. DecideSeries resolves the selector to a series, has
 * Pointless compare the request with the decisions already stored, and calls Decide only when that
 * finds no objection, so a refused command records nothing. Both the refusal and the success line
 * name the series through SeriesTag.
 */
#include "app/history/HistoryDecide.h"

#include <algorithm>

#include "app/ExitStatus.h"
#include "app/io/Printable.h"

namespace History {

namespace {

// "excluded": what the decision did, as its line says it.
std::string Done(TDecisionKind kind) {
  const std::string name = DecisionName(kind);
  // A name ending in "e" takes only a "d": "exclude" gives "excluded", "accept" gives "accepted".
  return name + (name.ends_with('e') ? "d" : "ed");
}

// Why the decision would record nothing; empty when it may be made.
std::string Pointless(TStore& store, const TDecideCommand& command, std::int64_t id) {
  if (command.Kind != TDecisionKind::Exclude && command.Kind != TDecisionKind::Include) return {};
  const std::vector<std::int64_t> excluded = ExcludedIds(store.Decisions());
  // binary_search relies on ExcludedIds returning ascending ids; in another order an excluded
  // series could be missed.
  const bool isExcluded = std::binary_search(excluded.begin(), excluded.end(), id);
  if (command.Kind == TDecisionKind::Exclude && isExcluded) return "is excluded already";
  if (command.Kind == TDecisionKind::Include && !isExcluded) return "is not excluded";
  return {};
}

}  // namespace

std::string SeriesTag(std::int64_t id, const std::string& uuid) {
  return "#" + std::to_string(id) + " " + App::Printable(uuid.substr(0, 8));
}

std::string ReasonText(const std::string& reason) {
  return reason.empty() ? "" : "(\"" + App::Printable(reason) + "\")";
}

int DecideSeries(TStore& store, const TDecideCommand& command, std::ostream& out,
                 std::ostream& err) {
  const TStoredSeries series = store.Find(command.Selector);
  if (const std::string why = Pointless(store, command, series.Id); !why.empty()) {
    err << "kolmira-bench history: " << SeriesTag(series.Id, series.Uuid) << ": " << why
        << " (nothing recorded)\n";
    return App::kExitBadCommandLine;
  }
  const TDecision decision = store.Decide(command.Kind, series.Id, command.Reason);
  const std::string reason = ReasonText(decision.Reason);
  // Built from the decision the store returned, so the line shows what was recorded.
  out << SeriesTag(decision.SeriesId, decision.SeriesUuid) << ": " << Done(decision.Kind)
      << (reason.empty() ? "" : " " + reason) << '\n';
  return App::kExitDone;
}

}  // namespace History
