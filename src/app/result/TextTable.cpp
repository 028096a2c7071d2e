/*
 * Holds the rows back until Print, because a column's width is known only once its widest cell is.
 */
#include "app/result/TextTable.h"

#include <algorithm>

namespace Model {

TTextTable::TTextTable(std::vector<TColumn> columns, std::string lead)
    : Columns(std::move(columns)), Lead(std::move(lead)) {}

void TTextTable::Add(std::vector<std::string> row) {
  // Also cuts cells beyond the last column, so that Print can index widths and Columns by cell
  // position.
  row.resize(Columns.size());
  Rows.push_back(std::move(row));
}

void TTextTable::Print(std::ostream& out) const {
  std::vector<std::size_t> widths;
  for (const TColumn& column : Columns) widths.push_back(column.MinWidth);
  for (const auto& row : Rows)
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  for (const auto& row : Rows) {
    std::string line = Lead;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const std::string pad(widths[c] - row[c].size(), ' ');
      line += Columns[c].Gap + (Columns[c].Text ? row[c] + pad : pad + row[c]);
    }
    // For a line of spaces only, npos + 1 wraps to 0 and the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

}  // namespace Model
