// Caret moves of the list box in "MultiSelectMode": navigation keys move the
// caret only and leave the selection alone.
#pragma once

namespace orvel {

enum class ListKey { kPageUp, kPageDown, kHome, kEnd, kUp, kDown, kOther };

// The caret after the key, or -1 when the key is no caret move or the list
// is empty (the list box then handles the key itself, or nothing changes).
// visibleRows is the number of whole rows the list box shows.
int MultiSelectCaret(ListKey key, int caret, int count, int visibleRows);

// The line under a point of the list box: top index + y / row height, or -1
// when no line is there.
int LineAtPoint(int topIndex, int y, int rowHeight, int count);

}  // namespace orvel
