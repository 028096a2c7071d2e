/*
 * Picks the kind of store from the target's text alone, through IsServerTarget, for opening,
 * migrating and naming it.
 */
#include "app/history/store/OpenStore.h"

#include "app/history/store/Credentials.h"
#include "app/history/store/pg/PgStore.h"
#include "app/history/store/sqlite/Schema.h"
#include "app/history/store/sqlite/SqliteStore.h"

namespace History {

std::unique_ptr<TStore> OpenStore(const std::string& target, TAccess access) {
  if (IsServerTarget(target)) return std::make_unique<TPgStore>(target, access);
  return std::make_unique<TSqliteStore>(target, access);
}

std::string MigrateStore(const std::string& target) {
  if (!IsServerTarget(target)) {
    // The store is opened only for what opening it to append does to the schema, and is closed
    // again on return.
    TSqliteStore store(target, TAccess::Append);
    return "schema version " + std::to_string(kSchemaVersion);
  }
  const TMigration migration = TPgStore::Migrate(target);
  const std::string version = "schema version " + std::to_string(migration.To);
  // No earlier version means the schema was new; this must be tested before From is read below.
  if (!migration.From) return version + " (made)";
  if (*migration.From == migration.To) return version + " (up to date)";
  return version + " (from version " + std::to_string(*migration.From) + ")";
}

std::string StoreName(const std::string& target) {
  return IsServerTarget(target) ? ShownTarget(target) : target;
}

}  // namespace History
