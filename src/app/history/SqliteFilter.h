// A TFilter's conditions as SQLite SQL: only those the filter sets, as
// constant fragments with numbered parameters, the values bound after.
//
// A condition such as "(?1 IS NULL OR machine_key = ?1)" holds for any row
// when the parameter is null, but SQLite plans a statement before its
// values are bound, so such a condition hides the series' indexes from it:
// with 100,000 series, listing one machine key read every row.
#pragma once

#include <string>
#include <vector>

#include "app/history/Sqlite.h"
#include "app/history/Store.h"

namespace History {

struct TSqliteFilter {
  // " AND machine_key = ?1 AND time_utc >= ?2": each condition the filter
  // sets (its Limit is not one), after an AND of its own.
  std::string Conditions;
  std::vector<std::string> Values;  // their values in the parameters' order
  int First = 1;                    // the number of the first parameter
  // The number of the parameter after the filter's.
  [[nodiscard]] int Next() const { return First + static_cast<int>(Values.size()); }
  void Bind(Sql::TStatement& statement) const;
};

TSqliteFilter SqliteFilter(const TFilter& filter, int first = 1);

}  // namespace History
