/*
 * Prepares a new series for storing, and reads the selectors that name a stored one. RecordOf
 * checks the result, then fills in the digest, UUID, summary, times and the document without its
 * runs. ParseSelector sorts a selector into an id, a UUID's start or a place counted back from the
 * latest. ResultTextStart begins a result's text from a document and stops inside the open list of
 * runs, so the caller has to add the runs and close with "]}".
 */
#include "app/history/store/SeriesRecord.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "app/history/store/Identity.h"
#include "app/result/Keys.h"

namespace History {

namespace {

using nlohmann::json;
namespace Key = Model::Key;

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

TDecision DecisionOf(TDecisionKind kind, std::int64_t seriesId, const std::string& reason) {
  TDecision decision;
  decision.Kind = kind;
  decision.SeriesId = seriesId;
  decision.Reason = reason;
  decision.DecidedUtc = NowUtc();
  return decision;
}

std::string JsonText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

TSeriesRecord RecordOf(const TNewSeries& series) {
  const json& result = series.Result;
  // The order matters: at() throws on a missing key, so contains() comes first. An empty list of
  // runs passes.
  if (!result.is_object() || !result.contains(Key::kRuns) || !result.at(Key::kRuns).is_array() ||
      !std::all_of(result.at(Key::kRuns).begin(), result.at(Key::kRuns).end(),
                   [](const json& run) { return run.is_object(); })) {
    throw EStoreError("cannot take a result whose runs are not a list of objects");
  }
  TSeriesRecord record;
  // The digest is made from the whole result, runs included, unlike the document kept below.
  record.Digest = Hex(Fnv1a64(JsonText(result)), 16);
  // A given UUID that is malformed is replaced by a new one without an error. Lower case matches
  // what ParseSelector makes of a UUID's start.
  record.Uuid = series.Uuid && IsUuid(*series.Uuid) ? *series.Uuid : NewUuid();
  for (char& c : record.Uuid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  record.Summary = SummaryOf(result);
  record.StoredUtc = series.StoredUtc.value_or(NowUtc());
  // A result without a time of its own takes the time it was stored, so StoredUtc must be set
  // first.
  record.TimeUtc = record.Summary.TimeUtc.value_or(record.StoredUtc);
  record.Label = series.Label;
  if (!series.CommandLine.empty()) record.CommandLine = CommandLineText(series.CommandLine);
  record.InvalidReasons = JsonText(record.Summary.InvalidReasons);
  // Every field but the runs, without copying the runs first: a series of
  // 100,000 runs would cost a second tree of them.
  json document = json::object();
  for (auto field = result.begin(); field != result.end(); ++field) {
    if (field.key() != Key::kRuns) document[field.key()] = field.value();
  }
  record.Document = JsonText(document);
  return record;
}

TSelector ParseSelector(const std::string& selector) {
  TSelector parsed;
  const bool uuidStart = selector.size() >= 4 && selector.size() <= 36 &&
                         selector.find_first_not_of("0123456789abcdefABCDEF-") == std::string::npos;
  // Eighteen digits always fit in 64 signed bits, so stoll cannot overflow.
  if (selector.size() <= 18 && AllDigits(selector)) {
    // A UUID may start with digits only (one in 2^32 for eight of them):
    // an id first, as ids are what the listings show.
    parsed.Kind = TSelector::TKind::Id;
    parsed.Number = std::stoll(selector);
    // "12345678" can be an id or the start of a UUID and is kept as both; "123" is too short for a
    // UUID's start and is only an id.
    if (uuidStart) parsed.UuidStart = selector;
  } else if (selector == "latest" || selector.rfind("latest~", 0) == 0) {
    // "latest~" is seven characters, so "latest~3" gives "3", while "latest" and a bare "latest~"
    // give "0".
    const std::string back = selector.size() > 7 ? selector.substr(7) : "0";
    if (back.size() > 9 || !AllDigits(back)) {
      throw EStoreError("has no series \"" + selector + "\" (latest~N takes a whole number)");
    }
    parsed.Kind = TSelector::TKind::Latest;
    parsed.Number = std::stoll(back);
  } else if (uuidStart) {
    parsed.Kind = TSelector::TKind::UuidStart;
    parsed.UuidStart = selector;
    for (char& c : parsed.UuidStart) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  } else {
    throw EStoreError("has no series \"" + selector +
                      "\" (give an id, a UUID or its first digits, latest or latest~N)");
  }
  return parsed;
}

std::optional<TStoredSeries> OneSeries(std::vector<TStoredSeries> found,
                                       const std::string& selector) {
  if (found.empty()) return std::nullopt;
  // A UUID's start may fit several series; none is chosen for the caller.
  if (found.size() > 1) {
    throw EStoreError("has more than one series whose UUID starts \"" + selector +
                      "\" (give more of it)");
  }
  return std::move(found.front());
}

std::string ResultTextStart(json document) {
  document.erase(Key::kRuns);
  std::string text = JsonText(document);
  text.pop_back();  // the object's '}'
  // An empty document leaves "{" and needs no comma; {"a":1 does, before the key of the runs.
  text += text.size() > 1 ? ",\"" : "\"";
  return text + Key::kRuns + "\":[";
}

}  // namespace History
