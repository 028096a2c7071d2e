// The one place that opens a history store: a server's target (see
// Credentials.h) opens a PostgreSQL store, anything else is the path of an
// SQLite file.
#pragma once

#include <memory>
#include <string>

#include "app/history/store/Store.h"

namespace History {

// Throws EStoreError, whose words follow StoreName(target).
std::unique_ptr<TStore> OpenStore(const std::string& target, TAccess access);

// Makes or upgrades the store's schema, the one thing that does for a
// server store: "schema version 1 (made)", "... (up to date)", "... (from
// version K)". An SQLite file is made or upgraded as appending does.
std::string MigrateStore(const std::string& target);

// The target as messages name it: a path as it is, a server's target
// without its password.
std::string StoreName(const std::string& target);

}  // namespace History
