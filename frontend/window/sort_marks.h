// The header's sort marks for the sort state: each item's parameter value
// and the arrow image of the sorted column.
#pragma once

namespace orvel {

struct SortMark {
  int param;  // bit 2: reverse; low bits 1 (name, time stamp, size) or 2 (extension) on the sorted column
  int image;  // image of "starrow" on the item's right, -1 for none
};

// column is 0 to 5; key is the "Sort" value (0 none, 1 name, 2 extension,
// 3 time stamp, 4 size). The name and extension keys mark column 0, the
// time stamp column 2 and the size column 1.
SortMark SortMarkFor(int column, int key, bool reverse);

}  // namespace orvel
