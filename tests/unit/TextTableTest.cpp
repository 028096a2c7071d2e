// The one table printer: figures to the right and text to the left of
// columns as wide as their widest cell (at least their minimum), so a cell
// too wide for the minimum moves its whole column, not its row alone.
#include <gtest/gtest.h>

#include <sstream>

#include "app/result/TextTable.h"

namespace {

TEST(TextTable, AlignsColumnsToTheirWidestCellAndDropsTrailingSpaces) {
  Model::TTextTable table({{false, 4, ""}, {false, 6, ""}, {true, 0, "  "}}, ">");
  table.Add({"run", "score", ""});
  table.Add({"1", "12", "not valid"});
  table.Add({"2", "1234567", ""});  // wider than its column's minimum
  table.Add({"3"});                 // the cells it lacks are empty
  std::ostringstream out;
  table.Print(out);
  EXPECT_EQ(out.str(),
            "> run  score\n"
            ">   1     12  not valid\n"
            ">   21234567\n"
            ">   3\n");
}

}  // namespace
