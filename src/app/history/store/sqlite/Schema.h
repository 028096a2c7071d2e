// The store's tables and how a store of an older schema is brought to the
// current one. The version lives in the file's header (PRAGMA
// user_version), the application id marks the file as a Kolmira history.
#pragma once

#include "app/history/store/sqlite/Sqlite.h"

namespace History {

inline constexpr int kSchemaVersion = 2;
// "Kolm", in the header's application id: a database of some other program
// is refused rather than given tables of ours.
inline constexpr int kApplicationId = 0x4b6f6c6d;

// What the file holds before anything is written.
struct TSchemaState {
  int Version = 0;
  int ApplicationId = 0;
  bool Empty = true;  // no table at all: a new store
};

TSchemaState ReadSchemaState(Sql::TDatabase& db);

// Creates the tables of a new store, or applies each migration after the
// store's version, one transaction each, so a migration is applied whole or
// not at all. The caller has refused a newer store and a foreign database.
// `upTo`: the version to stop at (a test makes a store of an older one).
void Migrate(Sql::TDatabase& db, const TSchemaState& state, int upTo = kSchemaVersion);

}  // namespace History
