/*
 * Builds the default path of the history file from the environment, and the stored text of a
 * command line.
 */
#include "app/history/Store.h"

#include <cstdlib>

#include "app/history/SeriesRecord.h"

namespace History {

std::string DefaultStorePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  // An empty variable fails the '/' test too, so HOME is tried next.
  if (data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.local/share";
  } else {
    return {};
  }
  return base + "/kolmira/history.db";
}

std::string CommandLineText(const std::vector<std::string>& arguments) {
  return JsonText(nlohmann::json(arguments));
}

}  // namespace History
