// The history of measured series: the store that kolmira-bench appends
// every series to and that the history commands read, and what goes in and
// comes out of it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/history/store/RunRows.h"
#include "app/history/store/SeriesSummary.h"
#include "app/result/RunRecord.h"

namespace History {

// What is wrong with a store, as the words after its name: "is locked by
// another process (waited 5 s)", "was made by a newer kolmira-bench
// (schema version 2; this one reads up to 1)".
class EStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A series as it goes into the store: the result as the runner reports it
// (its --json object) and what the store adds.
struct TNewSeries {
  nlohmann::json Result{};
  std::optional<std::string> Label{};
  std::vector<std::string> CommandLine{};  // empty: not measured here (imported)
  std::optional<std::string> Uuid{};       // none: a new random one
  // When it was first stored (a push keeps the time the local store took
  // it); none: now.
  std::optional<std::string> StoredUtc{};
};

struct TAppended {
  std::int64_t Id = 0;
  std::string Uuid;
  bool Added = false;  // false: the series was stored already
};

// A stored series' own columns and summary.
struct TStoredSeries {
  std::int64_t Id = 0;
  std::string Uuid;
  std::string StoredUtc;
  std::string TimeUtc;
  std::optional<std::string> Label;
  std::vector<std::string> CommandLine;
  TSeriesSummary Summary;
};

// A run's phase times as the store keeps them in columns; none where the
// run recorded none.
struct TRunPhases {
  std::array<std::optional<std::int64_t>, Model::kPhaseCount> Us{};
};

struct TFilter {
  std::optional<std::string> MachineKey{};
  std::optional<std::string> SetupKey{};
  std::optional<std::string> Label{};
  std::optional<std::string> Since{};  // ISO 8601 times, compared as text
  std::optional<std::string> Until{};
  std::optional<std::int64_t> Limit{};

  bool operator==(const TFilter&) const = default;  // TFilter{}: every series
};

// A machine key and setup key, and how many series of them pass a filter.
struct TMachineCount {
  std::string Key;
  std::optional<std::string> SetupKey{};
  std::int64_t Series = 0;
};

// What a person decided about a series: `history accept`, `exclude`,
// `include` and `delete`. Each is kept with its time and reason; a delete
// also removes the series and its runs, and its record names the series by
// its UUID, since its id then names nothing.
enum class TDecisionKind {
  Accept,   // the level from this series on is the machine and setup's own
  Exclude,  // this series is left out of every baseline, step fit and chart
  Include,  // undoes an exclusion
  Delete,
};

// "accept", "exclude", "include", "delete": as stored, printed and parsed.
const char* DecisionName(TDecisionKind kind);
std::optional<TDecisionKind> DecisionKindOf(const std::string& name);

struct TDecision {
  std::int64_t Id = 0;  // the store's own, in the order decided
  TDecisionKind Kind = TDecisionKind::Accept;
  std::int64_t SeriesId = 0;
  std::string SeriesUuid;
  std::string Reason;  // empty: none given
  std::string DecidedUtc;
};

enum class TAccess {
  Read,    // queries only; a missing file is an error
  Append,  // creates the file, its directory and the tables when missing
  Change,  // as Append, but a missing file is an error: a decision needs a series
};

// A history store: the SQLite file of one machine (SqliteStore.h) or a
// PostgreSQL database that many write to (PgStore.h), the same series and
// the same answers from either. OpenStore (OpenStore.h) picks one by its
// target. Every failure is an EStoreError whose words follow Name().
class TStore {
 public:
  TStore() = default;
  virtual ~TStore() = default;
  TStore(const TStore&) = delete;
  TStore& operator=(const TStore&) = delete;

  // The store as messages and listings name it: a path, or a server's
  // target with any password taken out.
  [[nodiscard]] virtual const std::string& Name() const = 0;

  // Stores the series and its runs in one transaction; a series whose UUID,
  // or whose result exactly, is stored already is not stored again.
  virtual TAppended Append(const TNewSeries& series) = 0;

  // Newest first (by the time the runs started, then by id).
  virtual std::vector<TStoredSeries> List(const TFilter& filter) = 0;
  std::vector<TStoredSeries> List() { return List(TFilter{}); }
  // `selector`: an id, a UUID or a unique start of one (at least 4 hex
  // digits), "latest" or "latest~N" (the N-th before the newest). Throws
  // EStoreError when it names no series or more than one.
  virtual TStoredSeries Find(const std::string& selector) = 0;
  // The result as it was stored, every field of it, its runs in order:
  // its document and its runs, as each store reads them (Store.cpp).
  nlohmann::json Result(std::int64_t id);
  // Result(id) as JSON text, made a run at a time: a series of 100,000
  // runs costs its text, not a tree of its values.
  std::string ResultText(std::int64_t id);
  // The result without its runs (its environment, its validity...).
  // Throws EStoreError ("has no series N") when there is no such series.
  virtual nlohmann::json Document(std::int64_t id) = 0;
  // The phase times of each run in order, from the runs' columns alone: a
  // page of every series reads these, not each whole result.
  virtual std::vector<TRunPhases> RunPhases(std::int64_t id) = 0;
  // Each run of the series in order, its columns as they are stored, one
  // at a time: comparing a series of 100,000 runs holds no text of them.
  virtual void ForEachRun(std::int64_t id, const std::function<void(const TRunRow&)>& visit) = 0;
  // Another connection to the same store, for reading only, so that a
  // command can read on several threads (each store is used by one thread
  // at a time).
  virtual std::unique_ptr<TStore> OpenReader() const = 0;
  // Each series, oldest first, without holding them all in memory.
  virtual void ForEach(const std::function<void(const TStoredSeries&)>& visit) = 0;
  // Which of `uuids` (lower case, as stored) the store holds, in no order:
  // what a push need not send.
  virtual std::vector<std::string> HeldUuids(const std::vector<std::string>& uuids) = 0;

  // The fleet's queries (Fleet.h), which a store of many machines answers
  // in the database, one query each: what List would give, counted or
  // taken apart per key.
  // The machine and setup keys of the series that pass `filter` (its Limit
  // unused), each pair with how many, by key; series without a machine key
  // are left out.
  virtual std::vector<TMachineCount> Machines(const TFilter& filter) = 0;
  // Of each machine and setup, the newest `perKey` series that pass `filter` (its
  // Limit unused) and have a precise score and are valid or were never
  // judged; by machine key and setup key, then newest first. Series
  // without a machine key are left out.
  virtual std::vector<TStoredSeries> NewestScored(const TFilter& filter, std::int64_t perKey) = 0;

  // Records `kind` on series `seriesId`, decided now, with `reason` (may be
  // empty); a Delete removes the series and its runs in the same
  // transaction. Throws EStoreError: "has no series N", or what the
  // database refused ("does not let this role delete series (permission
  // denied for table series)").
  virtual TDecision Decide(TDecisionKind kind, std::int64_t seriesId,
                           const std::string& reason) = 0;
  // Every decision, in the order decided.
  virtual std::vector<TDecision> Decisions() = 0;
};

// The series whose last exclusion no inclusion has undone, by id (sorted).
std::vector<std::int64_t> ExcludedIds(const std::vector<TDecision>& decisions);
// Of each of those, its last exclusion (which says why).
std::map<std::int64_t, TDecision> Exclusions(const std::vector<TDecision>& decisions);

// $XDG_DATA_HOME/kolmira/history.db, or ~/.local/share/kolmira/history.db
// when XDG_DATA_HOME is unset, empty or not absolute (as the XDG base
// directory rules say); empty when neither it nor HOME gives a directory.
std::string DefaultStorePath();

// The command-line arguments as one JSON array's text, as stored.
std::string CommandLineText(const std::vector<std::string>& arguments);

}  // namespace History
