#include "app/runner/HistoryAppend.h"

#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Secrets.h"
#include "app/history/HistoryPush.h"
#include "app/history/store/Credentials.h"
#include "app/history/store/Identity.h"
#include "app/history/store/OpenStore.h"
#include "app/io/Printable.h"
#include "app/result/SeriesJson.h"

namespace Runner {

namespace {

constexpr const char* kNoDirectory =
    "neither XDG_DATA_HOME nor HOME names a directory for the history";

std::string Shown(const std::string& target) { return App::Printable(History::StoreName(target)); }

// One line on standard error: "kolmira-bench: history STORE: WHAT; THEN".
void Say(const std::string& store, const std::string& what, const std::string& then) {
  std::fprintf(stderr, "kolmira-bench: history %s: %s; %s\n", store.c_str(),
               History::Redacted(what).c_str(), then.c_str());
}

struct TKept {
  bool Everywhere = false;           // in every store asked for
  std::optional<TStoredAt> At = {};  // the server's, else the local store's
};

// The local store first, so that a series the server cannot take now
// waits there for `history push`; then the server, with the series' UUID
// and times as the local store holds them.
TKept AppendLocallyThenPush(const std::string& server, const std::string& local,
                            const History::TNewSeries& series) {
  TKept kept;
  if (local.empty()) {
    std::fprintf(stderr, "kolmira-bench: the series is not stored locally: %s\n", kNoDirectory);
  } else {
    try {
      const History::TAppended appended =
          History::OpenStore(local, History::TAccess::Append)->Append(series);
      kept.At = TStoredAt{History::StoreName(local), appended.Id, appended.Uuid};
    } catch (const std::exception& error) {
      Say(Shown(local), error.what(), "the series is not stored locally");
    }
  }
  const std::string waits = kept.At ? "the series waits in the local store " + Shown(local) +
                                          " (kolmira-bench history push --to " + Shown(server) +
                                          " sends it)"
                                    : std::string("the series is not stored");
  try {
    const auto to = History::OpenStore(server, History::TAccess::Append);
    if (!kept.At) {
      const History::TAppended appended = to->Append(series);
      kept.At = TStoredAt{to->Name(), appended.Id, appended.Uuid};
      return kept;
    }
    const auto from = History::OpenStore(local, History::TAccess::Read);
    const History::TPushOutcome outcome =
        History::Push(*from, *to, std::vector<std::string>{kept.At->Uuid});
    if (outcome.Fault) {
      Say(App::Printable(outcome.Fault->Store), outcome.Fault->What, waits);
      return kept;
    }
    kept.At = TStoredAt{to->Name(), outcome.Sent.at(0).ServerId, kept.At->Uuid};
    kept.Everywhere = true;
  } catch (const std::exception& error) {
    Say(Shown(server), error.what(), waits);
  }
  return kept;
}

}  // namespace

bool AppendToHistory(const THistoryOptions& options, Model::TSeries& series,
                     std::optional<TStoredAt>& at) {
  if (!options.Enabled) return true;
  // The very object --json prints, under the UUID it is stored with, so a
  // result file of this series and the stored series are one and the same.
  Model::TSeries stored = series;
  stored.Id = History::NewUuid();
  std::ostringstream json;
  Model::PrintJson(json, stored);
  const History::TNewSeries fresh{.Result = nlohmann::json::parse(json.str()),
                                  .Label = options.Label,
                                  .CommandLine = options.CommandLine,
                                  .Uuid = stored.Id};
  const bool server = History::IsServerTarget(options.Path);
  const std::string path =
      options.Path.empty() || server ? History::DefaultStorePath() : options.Path;
  if (server) {
    TKept kept = AppendLocallyThenPush(options.Path, path, fresh);
    if (kept.At) {
      series.Id = kept.At->Uuid;
      at = std::move(kept.At);
    }
    return kept.Everywhere;
  }
  if (path.empty()) {
    std::fprintf(stderr,
                 "kolmira-bench: the series is not stored: %s (give --history PATH or "
                 "--no-history)\n",
                 kNoDirectory);
    return false;
  }
  try {
    const History::TAppended appended =
        History::OpenStore(path, History::TAccess::Append)->Append(fresh);
    series.Id = appended.Uuid;
    at = TStoredAt{History::StoreName(path), appended.Id, appended.Uuid};
    return true;
  } catch (const std::exception& error) {
    Say(Shown(path), error.what(), "the series is not stored");
    return false;
  }
}

}  // namespace Runner
