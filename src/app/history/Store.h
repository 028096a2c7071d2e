// The history of measured series: an SQLite file that kolmira-bench
// appends every series to, and that the history commands read.
//
// Opening a store never changes one it cannot use: a file of a newer
// schema, another program's database, or one that is not a database is
// refused before anything is written. Appending is one transaction (the
// series and all its runs, or nothing), in WAL mode with a busy timeout, so
// processes appending at once wait for each other and lose nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/history/SeriesSummary.h"
#include "app/history/Sqlite.h"

namespace History {

// What is wrong with a store, as the words after its name: "is locked by
// another process (waited 5 s)", "was made by a newer kolmira-bench
// (schema version 2; this one reads up to 1)".
class EStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kBusyTimeoutMs = 5000;

// A series as it goes into the store: the result as the runner reports it
// (its --json object) and what the store adds.
struct TNewSeries {
  nlohmann::json Result{};
  std::optional<std::string> Label{};
  std::vector<std::string> CommandLine{};  // empty: not measured here (imported)
  std::optional<std::string> Uuid{};       // none: a new random one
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

struct TFilter {
  std::optional<std::string> MachineKey{};
  std::optional<std::string> Label{};
  std::optional<std::string> Since{};  // ISO 8601 times, compared as text
  std::optional<std::string> Until{};
  std::optional<std::int64_t> Limit{};
};

enum class TAccess {
  Read,    // queries only; a missing file is an error
  Append,  // creates the file, its directory and the tables when missing
};

class TStore {
 public:
  TStore(const std::string& path, TAccess access, int busyTimeoutMs = kBusyTimeoutMs);

  [[nodiscard]] const std::string& Path() const { return Path_; }

  // Stores the series and its runs in one transaction; a series whose UUID,
  // or whose result exactly, is stored already is not stored again.
  TAppended Append(const TNewSeries& series);

  // Newest first (by the time the runs started, then by id).
  std::vector<TStoredSeries> List(const TFilter& filter = {});
  // `selector`: an id, a UUID or a unique start of one (at least 4 hex
  // digits), "latest" or "latest~N" (the N-th before the newest). Throws
  // EStoreError when it names no series or more than one.
  TStoredSeries Find(const std::string& selector);
  // The result as it was stored, every field of it, its runs in order.
  nlohmann::json Result(std::int64_t id);
  // Each series, oldest first, without holding them all in memory.
  void ForEach(const std::function<void(const TStoredSeries&)>& visit);

  // PRAGMA integrity_check's verdict: "ok", or what it found.
  std::string IntegrityCheck();

 private:
  void Open(TAccess access, int busyTimeoutMs);
  void OpenOnce(TAccess access);
  [[noreturn]] void Fail(const Sql::ESqlite& error) const;
  template <typename F>
  auto Guard(F&& body) -> decltype(body());

  std::string Path_;
  std::unique_ptr<Sql::TDatabase> Db_;
  int BusyTimeoutMs_ = kBusyTimeoutMs;
};

// $XDG_DATA_HOME/kolmira/history.db, or ~/.local/share/kolmira/history.db
// when XDG_DATA_HOME is unset, empty or not absolute (as the XDG base
// directory rules say); empty when neither it nor HOME gives a directory.
std::string DefaultStorePath();

// The command-line arguments as one JSON array's text, as stored.
std::string CommandLineText(const std::vector<std::string>& arguments);

}  // namespace History
