/*
 * Puts a stored series together again from its document and its runs, as a JSON tree or as text,
 * and works out the default store path.
 */
#include "app/history/store/Store.h"

#include <cstdlib>

#include "app/history/store/SeriesRecord.h"
#include "app/result/Keys.h"

namespace History {

std::string DefaultStorePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return base + "/kolmira/history.db";
}

nlohmann::json TStore::Result(std::int64_t id) {
  // Read first, so an unknown id throws before any run is visited.
  nlohmann::json result = Document(id);
  nlohmann::json runs = nlohmann::json::array();
  ForEachRun(id, [&runs](const TRunRow& row) { runs.push_back(JoinRun(row)); });
  result[Model::Key::kRuns] = std::move(runs);
  return result;
}

std::string TStore::ResultText(std::int64_t id) {
  std::string text = ResultTextStart(Document(id));
  bool first = true;
  ForEachRun(id, [&](const TRunRow& row) {
    // The comma goes before every run but the first, so a series without runs still ends as a
    // valid empty array, "runs":[]}.
    if (!first) text += ',';
    first = false;
    text += JoinRunText(row);
  });
  return text + "]}";
}

std::string CommandLineText(const std::vector<std::string>& arguments) {
  return JsonText(nlohmann::json(arguments));
}

}  // namespace History
