// How the history commands print stored series: a table for people, JSON
// for scripts, CSV for spreadsheets.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "app/history/store/Store.h"
#include "app/stats/StepDetection.h"

namespace History {

// A stored series' own fields (without its result) as JSON.
nlohmann::json SeriesJson(const TStoredSeries& series);

// `versionChanges`: VersionChangesOf (HistorySteps.h), shown on each series
// it names. `steps`: by the id of the series where each starts (HistorySteps.h),
// marked on that series with its change. `decisions`: every decision in
// the store (TStore::Decisions); each excluded series is marked so (with
// its reason in JSON), and the list ends with all of them. All, not only
// those of the listed series' machines: people make them one at a time, so
// they are few, and a delete's series is gone with its machine key, so only
// the whole record shows it.
void PrintListText(std::ostream& out, const std::string& path,
                   const std::vector<TStoredSeries>& list,
                   const std::map<std::int64_t, TStep>& steps = {},
                   const std::map<std::int64_t, std::string>& versionChanges = {},
                   const std::vector<TDecision>& decisions = {});
void PrintListJson(std::ostream& out, const std::string& path,
                   const std::vector<TStoredSeries>& list,
                   const std::map<std::int64_t, TStep>& steps = {},
                   const std::map<std::int64_t, std::string>& versionChanges = {},
                   const std::vector<TDecision>& decisions = {});

// A decision as JSON: its id, kind, series (id and UUID), reason (null for
// none) and when it was made.
nlohmann::json DecisionJson(const TDecision& decision);

// The lines above a shown series' report: its id, UUID, label, machine
// key, when it was stored and by what command.
void PrintShowHeader(std::ostream& out, const TStoredSeries& series);

// The CSV export's header line, and one line per run of `result`.
void PrintCsvHeader(std::ostream& out);
void PrintCsvRuns(std::ostream& out, const TStoredSeries& series, const nlohmann::json& result);

}  // namespace History
