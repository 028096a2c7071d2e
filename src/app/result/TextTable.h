// Rows of cells printed in aligned columns, for every table the programs
// print: the runner's runs and summary, compare's results, medians and
// verdicts, and the history's list and its fleet views. A column is as wide as its widest cell, and
// at least its minimum; figures align to the right, text to the left. Spaces at the end of a line
// are dropped.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace Model {

struct TColumn {
  bool Text = false;  // aligned to the left
  std::size_t MinWidth = 0;
  std::string Gap;  // printed before the column's cells
};

class TTextTable {
 public:
  // `lead` starts every line.
  explicit TTextTable(std::vector<TColumn> columns, std::string lead = "");
  // A row has a cell per column (fewer: the rest are empty).
  void Add(std::vector<std::string> row);
  void Print(std::ostream& out) const;

 private:
  std::vector<TColumn> Columns;
  std::string Lead;
  std::vector<std::vector<std::string>> Rows;
};

}  // namespace Model
