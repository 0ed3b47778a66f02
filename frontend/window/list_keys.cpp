/*
 * Works out caret moves and hit lines as plain arithmetic on indexes, with -1 meaning that no line
 * results.
 */
#include "frontend/window/list_keys.h"

#include <algorithm>

namespace orvel {

int MultiSelectCaret(ListKey key, int caret, int count, int visibleRows) {
  if (count <= 0) return -1;
  // A caret from outside the list is pulled in before moving.
  caret = std::clamp(caret, 0, count - 1);
  int page = std::max(visibleRows, 1);
  switch (key) {
    case ListKey::kPageUp:
      return std::max(caret - page, 0);
    case ListKey::kPageDown:
      return std::min(caret + page, count - 1);
    case ListKey::kHome:
      return 0;
    case ListKey::kEnd:
      return count - 1;
    case ListKey::kUp:
      return caret > 0 ? caret - 1 : caret;
    case ListKey::kDown:
      return caret < count - 1 ? caret + 1 : caret;
    case ListKey::kOther:
      return -1;
  }
  return -1;
}

int LineAtPoint(int topIndex, int y, int rowHeight, int count) {
  if (y < 0 || rowHeight <= 0) return -1;
  // With top index 10, row height 16 and y 40, this gives 10 + 2 = 12.
  int line = topIndex + y / rowHeight;
  return line < count ? line : -1;
}

}  // namespace orvel
