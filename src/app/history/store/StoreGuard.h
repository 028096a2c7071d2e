// What both stores do around each of their operations: a failure of the
// database's driver becomes the store's own words, and a stored record
// that cannot be parsed says so.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "app/history/store/Store.h"

namespace History {

// Runs `body`; a TDriverError is thrown again as `words(error)` (an
// EStoreError: what is wrong with the store, as its driver's failure
// shows it), a JSON error as "holds a record that cannot be read (...)".
template <typename TDriverError, typename TBody, typename TWords>
auto GuardStore(TBody&& body, const TWords& words) -> decltype(body()) {
  try {
    return body();
  } catch (const TDriverError& error) {
    throw words(error);
  } catch (const nlohmann::json::exception& error) {
    throw EStoreError(std::string("holds a record that cannot be read (") + error.what() + ")");
  }
}

}  // namespace History
