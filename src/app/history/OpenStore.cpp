/*
 * Picks the store for a target: a server target is refused with EStoreError, and anything else is
 * opened as the path of an SQLite file.
 */
#include "app/history/OpenStore.h"

#include "app/history/Credentials.h"
#include "app/history/SqliteStore.h"

namespace History {

std::unique_ptr<TStore> OpenStore(const std::string& target, TAccess access) {
  if (IsServerTarget(target)) {
    throw EStoreError("cannot be opened (this kolmira-bench has no PostgreSQL store yet)");
  }
  return std::make_unique<TSqliteStore>(target, access);
}

std::string StoreName(const std::string& target) {
  return IsServerTarget(target) ? ShownTarget(target) : target;
}

}  // namespace History
