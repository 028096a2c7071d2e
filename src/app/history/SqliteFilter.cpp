/*
 * Turns the set fields of a TFilter into numbered SQL conditions and a list of values in the same
 * order, which is all Bind needs to match them up.
 */
#include "app/history/SqliteFilter.h"

namespace History {

TSqliteFilter SqliteFilter(const TFilter& filter, int first) {
  TSqliteFilter sql;
  sql.First = first;
  const auto add = [&sql](const char* condition, const std::optional<std::string>& value) {
    if (!value) return;
    // Next() counts the values held so far, so the number is taken before push_back: label and
    // until alone give ?1 and ?2.
    sql.Conditions += std::string(" AND ") + condition + std::to_string(sql.Next());
    sql.Values.push_back(*value);
  };
  add("machine_key = ?", filter.MachineKey);
  add("label = ?", filter.Label);
  add("time_utc >= ?", filter.Since);
  add("time_utc <= ?", filter.Until);
  return sql;
}

void TSqliteFilter::Bind(Sql::TStatement& statement) const {
  for (std::size_t i = 0; i < Values.size(); ++i)
    statement.Bind(First + static_cast<int>(i), Values[i]);
}

}  // namespace History
