// The tables of a server store, the same as an SQLite store's (Schema.h)
// in PostgreSQL's types, and their version. Only `history migrate` creates
// or changes them: a fleet's machines append with a role that may insert
// and select and nothing more.
#pragma once

#include <optional>

#include "app/history/store/pg/Pq.h"

namespace History {

inline constexpr int kPgSchemaVersion = 2;

// The store's schema version, or none when the database has no
// kolmira_schema table (no history was ever made there).
std::optional<int> ReadPgSchemaVersion(Pq::TConnection& connection);

struct TMigration {
  std::optional<int> From;  // none: there were no tables
  int To = 0;
};

// Creates the tables, or brings them from an older version to this one, in
// one transaction that holds the version table locked against every other
// writer, so two migrations at once run one after the other and appends
// wait for it. Throws EStoreError for a newer schema, which it leaves as it
// is, and Pq::EPq when the role may not change the schema. `upTo`: the
// version to stop at (a test makes a store of an older one).
TMigration MigratePg(Pq::TConnection& connection, int upTo = kPgSchemaVersion);

}  // namespace History
