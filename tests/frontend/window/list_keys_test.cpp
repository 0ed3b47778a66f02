/*
 * Checks how a key moves the caret in multi-select mode and which line lies under the pointer.
 */
#include "frontend/window/list_keys.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

TEST(ListKeys, MultiSelectCaretMoves) {
  struct Case {
    ListKey key;
    int caret, count, visible, expected;
  } cases[] = {
      {ListKey::kDown, 3, 10, 4, 4},     {ListKey::kDown, 9, 10, 4, 9},     {ListKey::kUp, 0, 10, 4, 0},
      {ListKey::kUp, 5, 10, 4, 4},       {ListKey::kPageDown, 3, 10, 4, 7}, {ListKey::kPageDown, 7, 10, 4, 9},
      {ListKey::kPageUp, 6, 10, 4, 2},   {ListKey::kPageUp, 2, 10, 4, 0},   {ListKey::kHome, 6, 10, 4, 0},
      {ListKey::kEnd, 2, 10, 4, 9},      {ListKey::kOther, 2, 10, 4, -1},   {ListKey::kDown, 0, 0, 4, -1},
      {ListKey::kPageDown, 0, 10, 0, 1},
  };
  // With 10 lines and 4 visible, page down goes from 3 to 7, but from 7 it stops at 9. With
  // nothing visible it still moves one line. The result is -1 for an unhandled key or an empty
  // list.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key) * 100 + c.caret);
    EXPECT_EQ(MultiSelectCaret(c.key, c.caret, c.count, c.visible), c.expected);
  }
}

TEST(ListKeys, LineUnderThePointer) {
  EXPECT_EQ(LineAtPoint(10, 35, 16, 100), 12);
  EXPECT_EQ(LineAtPoint(10, 35, 16, 12), -1);
  EXPECT_EQ(LineAtPoint(0, -1, 16, 5), -1);
}

}  // namespace
}  // namespace orvel
