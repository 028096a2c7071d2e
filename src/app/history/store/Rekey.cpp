/*
 * Text that is not JSON parses to a discarded value instead of throwing, and so gives neither key.
 */
#include "app/history/store/Rekey.h"

#include <nlohmann/json.hpp>

#include "app/history/store/MachineKey.h"

namespace History {

TSeriesKeys KeysOfDocument(const std::string& document) {
  const nlohmann::json parsed = nlohmann::json::parse(document, nullptr, false);
  return {MachineKey(parsed), SetupKey(parsed)};
}

}  // namespace History
