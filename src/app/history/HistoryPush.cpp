/*
 * Copies to one store the series of another that it lacks, and reports the outcome. PushStores
 * opens both stores and calls Push, which collects the candidates, asks the target which UUIDs it
 * holds, and appends the rest one at a time. Push returns a store fault inside its outcome instead
 * of throwing it, so the printers can still report what was sent before the fault.
 */
#include "app/history/HistoryPush.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "app/ExitStatus.h"
#include "app/Secrets.h"
#include "app/history/FilteredSeries.h"
#include "app/history/HistoryViews.h"
#include "app/history/store/OpenStore.h"
#include "app/io/Printable.h"

namespace History {

namespace {

using nlohmann::json;

// UUIDs asked about in one query: a few hundred kilobytes of parameter at
// most, whatever the size of the local store.
constexpr std::size_t kUuidsAQuery = 1000;

// Asks in slices: 2,500 series take three calls, of 1,000, 1,000 and 500 UUIDs. With no series,
// the store is not asked at all.
std::set<std::string> Held(TStore& to, const std::vector<TStoredSeries>& series) {
  std::set<std::string> held;
  for (std::size_t begin = 0; begin < series.size(); begin += kUuidsAQuery) {
    std::vector<std::string> uuids;
    const std::size_t end = std::min(series.size(), begin + kUuidsAQuery);
    for (std::size_t i = begin; i < end; ++i) uuids.push_back(series[i].Uuid);
    for (std::string& uuid : to.HeldUuids(uuids)) held.insert(std::move(uuid));
  }
  return held;
}

// With `only` given, `filter` is ignored, and an empty list means no series, not all of them. Find
// throws for a UUID that `from` does not have, which ends the push before anything is sent.
std::vector<TStoredSeries> Candidates(TStore& from,
                                      const std::optional<std::vector<std::string>>& only,
                                      const TFilter& filter) {
  std::vector<TStoredSeries> series;
  if (only) {
    for (const std::string& uuid : *only) series.push_back(from.Find(uuid));
  } else {
    ForEachPassing(from, filter, [&series](const TStoredSeries& each) { series.push_back(each); });
  }
  return series;
}

std::string Runs(std::int64_t runs) {
  return std::to_string(runs) + (runs == 1 ? " run" : " runs");
}

}  // namespace

TPushOutcome Push(TStore& from, TStore& to, const std::optional<std::vector<std::string>>& only,
                  const TFilter& filter) {
  TPushOutcome outcome;
  // The store in use at the moment, so that the catch below can name the one that failed. It has
  // to be switched before each call to the other store.
  const TStore* reading = &from;
  try {
    const std::vector<TStoredSeries> series = Candidates(from, only, filter);
    outcome.Series = series.size();
    reading = &to;
    const std::set<std::string> held = Held(to, series);
    outcome.Present = held.size();
    // Starts as the number to send and drops by one after each Append that returns. With 10 series
    // of which 4 are held it starts at 6; if the third Append throws, 2 are in Sent and 4 still
    // wait.
    outcome.Waiting = series.size() - held.size();
    for (const TStoredSeries& each : series) {
      if (held.contains(each.Uuid)) continue;
      reading = &from;
      // Results are read one by one inside the loop, so only the result being sent is held in
      // memory here.
      TNewSeries sent{.Result = from.Result(each.Id),
                      .Label = each.Label,
                      .CommandLine = each.CommandLine,
                      .Uuid = each.Uuid,
                      .StoredUtc = each.StoredUtc};
      reading = &to;
      const TAppended appended = to.Append(sent);
      // Recorded even when Added is false; the printers count such a series as there already, not
      // as sent.
      outcome.Sent.push_back({each, appended.Id, appended.Added});
      --outcome.Waiting;
    }
  } catch (const EStoreError& error) {
    outcome.Fault = TPushFault{reading->Name(), Redacted(error.what())};
  }
  return outcome;
}

void PrintPushText(std::ostream& out, const TStore& from, const TStore& to,
                   const TPushOutcome& outcome) {
  const auto added =
      static_cast<std::size_t>(std::count_if(outcome.Sent.begin(), outcome.Sent.end(),
                                             [](const TPushedSeries& each) { return each.Added; }));
  // With 4 present beforehand and 6 in Sent, 5 of them added, this prints 5 sent and 4 + (6 - 5) =
  // 5 there already.
  out << "push to " << App::Printable(to.Name()) << ": " << added << " series sent, "
      << outcome.Present + (outcome.Sent.size() - added) << " there already";
  if (outcome.Waiting > 0) out << ", " << outcome.Waiting << " not sent";
  out << " (of " << outcome.Series << " in " << App::Printable(from.Name()) << ")\n";
  for (const TPushedSeries& each : outcome.Sent) {
    const TStoredSeries& series = each.Local;
    out << (each.Added ? "  sent     #" : "  there    #") << series.Id << ' '
        << series.Uuid.substr(0, 8) << ' ' << series.TimeUtc << ' ' << Runs(series.Summary.Runs);
    if (series.Label) out << " [" << App::Printable(*series.Label) << ']';
    out << " -> #" << each.ServerId << '\n';
  }
}

void PrintPushJson(std::ostream& out, const TStore& from, const TStore& to,
                   const TPushOutcome& outcome) {
  json sent = json::array();
  std::size_t there = outcome.Present;
  for (const TPushedSeries& each : outcome.Sent) {
    // Only added series enter the "sent" array; the others raise "there_already", which gives the
    // same counts as the text form.
    if (!each.Added) {
      ++there;
      continue;
    }
    json series = SeriesJson(each.Local);
    series["server_id"] = each.ServerId;
    sent.push_back(std::move(series));
  }
  const json report = {{"from", from.Name()},      {"to", to.Name()},
                       {"series", outcome.Series}, {"sent", sent},
                       {"there_already", there},   {"waiting", outcome.Waiting}};
  out << report.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

int PushStores(const TPushCommand& command, std::ostream& out, std::ostream& err) {
  // Built from the command's target, because the text is also needed when no store could be opened
  // for the push.
  const std::string waiting = "; the series not sent wait in the local store " +
                              App::Printable(StoreName(command.From)) +
                              " (the next push sends them)";
  std::unique_ptr<TStore> from;
  try {
    from = OpenStore(command.From, TAccess::Read);
  } catch (const EStoreError& error) {
    // Does not add `waiting`: when the local store itself cannot be opened, nothing is known about
    // the series in it.
    err << "kolmira-bench history push: " << App::Printable(StoreName(command.From)) << ": "
        << Redacted(error.what()) << '\n';
    return App::kExitFailed;
  }
  std::unique_ptr<TStore> to;
  try {
    to = OpenStore(command.To, TAccess::Append);
  } catch (const EStoreError& error) {
    err << "kolmira-bench history push: " << App::Printable(StoreName(command.To)) << ": "
        << Redacted(error.what()) << waiting << '\n';
    return App::kExitFailed;
  }
  // The outcome is printed before its fault is examined, so a push that stopped halfway still
  // lists on `out` what was sent.
  const TPushOutcome outcome = Push(*from, *to, std::nullopt, command.Filter);
  if (command.Json) {
    PrintPushJson(out, *from, *to, outcome);
  } else {
    PrintPushText(out, *from, *to, outcome);
  }
  if (!outcome.Fault) return App::kExitDone;
  // The note about waiting series is added only when the target failed, as it tells the user that
  // the local store still has them.
  err << "kolmira-bench history push: " << App::Printable(outcome.Fault->Store) << ": "
      << outcome.Fault->What << (outcome.Fault->Store == to->Name() ? waiting : "") << '\n';
  return App::kExitFailed;
}

}  // namespace History
