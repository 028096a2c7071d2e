// What every store keeps of a series, made the same way whatever the
// store: the UUID (lower case), the digest that finds the same result again
// on a second import, the summary columns and the result's JSON without its
// runs. And how a selector of `history show` names a series.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/history/store/SeriesSummary.h"
#include "app/history/store/Store.h"

namespace History {

struct TSeriesRecord {
  std::string Uuid;
  std::string Digest;
  std::string StoredUtc;
  std::string TimeUtc;  // when the runs started, or else when it was stored
  std::optional<std::string> Label;
  std::optional<std::string> CommandLine;  // a JSON array's text; none when imported
  TSeriesSummary Summary;
  std::string InvalidReasons;  // a JSON array's text
  std::string Document;        // the result without "runs", as JSON text
};

// Throws EStoreError when the result's runs are not a list of objects.
TSeriesRecord RecordOf(const TNewSeries& series);

struct TSelector {
  enum class TKind { Id, Latest, UuidStart };
  TKind Kind = TKind::Id;
  std::int64_t Number = 0;  // the id, or how many before the newest
  // Lower case. With Kind Id, set when the digits may also start a UUID:
  // the series to find when no series has that id.
  std::string UuidStart;
};

// Throws EStoreError ("has no series ...") for a selector that can name no
// series.
TSelector ParseSelector(const std::string& selector);

// A store's Find: `findOne(parsed)` reads one reading of the selector
// (none when nothing matches; it throws when a UUID's start matches more
// than one series). Digits alone that name no id are read again as a
// UUID's start. Throws EStoreError ("has no series ...") when none matches.
template <typename TFindOne>
TStoredSeries FindSeries(const std::string& selector, const TFindOne& findOne) {
  const TSelector parsed = ParseSelector(selector);
  std::optional<TStoredSeries> found = findOne(parsed);
  if (!found && parsed.Kind == TSelector::TKind::Id && !parsed.UuidStart.empty()) {
    found = findOne(
        TSelector{.Kind = TSelector::TKind::UuidStart, .Number = 0, .UuidStart = parsed.UuidStart});
  }
  if (!found) throw EStoreError("has no series \"" + selector + "\"");
  return *found;
}

// The series a reading of a selector found (a query of at most two rows):
// none when it found none. Throws EStoreError when a UUID's start found
// more than one series.
std::optional<TStoredSeries> OneSeries(std::vector<TStoredSeries> found,
                                       const std::string& selector);

// The start of Result(id)'s text: `document` without its runs, then
// `"runs":[`; the caller appends the runs and "]}".
std::string ResultTextStart(nlohmann::json document);

// Now, as the stores write their times: UTC, ISO 8601, to the second.
std::string NowUtc();

// A decision made now, before the store gives its id and the series' UUID.
TDecision DecisionOf(TDecisionKind kind, std::int64_t seriesId, const std::string& reason);

// `value` as the stores write JSON: compact, invalid UTF-8 replaced.
std::string JsonText(const nlohmann::json& value);

}  // namespace History
