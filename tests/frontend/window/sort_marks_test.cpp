/*
 * Runs SortMarkFor over four keys in both directions and six columns: one column carries the arrow
 * image, the rest get -1, and reversing adds 4 to the param of each column.
 */
#include "frontend/window/sort_marks.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(SortMarks, SortedColumnCarriesKeyAndArrow) {
  struct Case {
    int key;
    bool reverse;
    int column, param, image;
  } cases[] = {
      {1, false, 0, 1, 2}, {1, true, 0, 5, 3}, {2, false, 0, 2, 0}, {2, true, 0, 6, 1},
      {3, false, 2, 1, 0}, {3, true, 2, 5, 1}, {4, false, 1, 1, 0}, {4, true, 1, 5, 1},
  };
  for (const Case& c : cases) {
    // Key and direction share one trace number: key 3 reversed shows as 31.
    SCOPED_TRACE(c.key * 10 + c.reverse);
    for (int column = 0; column < 6; ++column) {
      SortMark m = SortMarkFor(column, c.key, c.reverse);
      if (column == c.column) {
        EXPECT_EQ(m.param, c.param);
        EXPECT_EQ(m.image, c.image);
      } else {
        EXPECT_EQ(m.param, c.reverse ? 4 : 0);
        EXPECT_EQ(m.image, -1);
      }
    }
  }
  EXPECT_EQ(SortMarkFor(0, 0, false).image, -1);
  EXPECT_EQ(SortMarkFor(0, 0, true).param, 4);
}

}  // namespace
}  // namespace orvel
