#include "frontend/window/sort_marks.h"

namespace orvel {
namespace {

int SortedColumn(int key) {
  switch (key) {
    case 1:
    case 2:
      return 0;
    case 3:
      return 2;
    case 4:
      return 1;
    default:
      return -1;
  }
}

}  // namespace

SortMark SortMarkFor(int column, int key, bool reverse) {
  SortMark mark{reverse ? 4 : 0, -1};
  if (column != SortedColumn(key)) return mark;
  mark.param |= key == 2 ? 2 : 1;
  int first = key == 1 ? 2 : 0;  // the name key has its own pair of arrows
  mark.image = first + (reverse ? 1 : 0);
  return mark;
}

}  // namespace orvel
