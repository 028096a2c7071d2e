#include "app/runner/HistoryAppend.h"

#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/history/Identity.h"
#include "app/history/OpenStore.h"
#include "app/io/Printable.h"
#include "app/result/SeriesJson.h"

namespace Runner {

bool AppendToHistory(const THistoryOptions& options, Model::TSeries& series,
                     std::optional<TStoredAt>& at) {
  if (!options.Enabled) return true;
  const std::string path = options.Path.empty() ? History::DefaultStorePath() : options.Path;
  if (path.empty()) {
    std::fprintf(stderr,
                 "kolmira-bench: the series is not stored: neither XDG_DATA_HOME nor HOME names "
                 "a directory for the history (give --history PATH or --no-history)\n");
    return false;
  }
  try {
    // The very object --json prints, so a result file of this series and
    // the stored series are one and the same.
    Model::TSeries stored = series;
    stored.Id = History::NewUuid();
    std::ostringstream json;
    Model::PrintJson(json, stored);
    const History::TAppended appended = History::OpenStore(path, History::TAccess::Append)
                                            ->Append({.Result = nlohmann::json::parse(json.str()),
                                                      .Label = options.Label,
                                                      .CommandLine = options.CommandLine,
                                                      .Uuid = stored.Id});
    series.Id = appended.Uuid;
    at = TStoredAt{History::StoreName(path), appended.Id, appended.Uuid};
    return true;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kolmira-bench: history %s: %s; the series is not stored\n",
                 App::Printable(History::StoreName(path)).c_str(), error.what());
    return false;
  }
}

}  // namespace Runner
