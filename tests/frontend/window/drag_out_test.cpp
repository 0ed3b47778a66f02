/*
 * Checks the steps of dragging members out of the list that need no window. DragStarted decides
 * when a press becomes a drag, DraggedPaths turns the selected lines into work-directory paths,
 * and BuildDropFiles packs such paths into the block a drop target reads. ClassifyDropTarget then
 * judges the chain of windows under the pointer, and DragCursorFor picks the cursor from that
 * result and the file count.
 */
#include "frontend/window/drag_out.h"

#include <gtest/gtest.h>

#include "frontend/window/list_line.h"

namespace orvel {
namespace {

std::u16string Line(std::u16string_view name) {
  std::u16string line(kLineNameColumn, u' ');
  line += name;
  return line;
}

TEST(DragOut, StartsBeyondEightPixels) {
  // Both axes differ by exactly eight here, which is still a click; nine on one axis is enough, in
  // either direction.
  EXPECT_FALSE(DragStarted(100, 100, 108, 92));
  EXPECT_TRUE(DragStarted(100, 100, 109, 100));
  EXPECT_TRUE(DragStarted(100, 100, 100, 91));
}

TEST(DragOut, PathsInTheWorkDirectorySkipDirectories) {
  // A trailing separator of either kind marks a directory, which gives no path. Files lose their
  // folders, so dir\sub\file.txt lands directly in the work directory.
  std::vector<std::u16string> lines = {Line(u"dir\\sub\\file.txt"), Line(u"dir\\"), Line(u"top.c"), Line(u"d2/")};
  auto paths = DraggedPaths(lines, u"C:\\Temp\\ORVL001_\\");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0], u"C:\\Temp\\ORVL001_\\file.txt");
  EXPECT_EQ(paths[1], u"C:\\Temp\\ORVL001_\\top.c");
  EXPECT_TRUE(DraggedPaths({Line(u"only\\dirs\\")}, u"C:\\W\\").empty());
}

TEST(DragOut, DropFilesBlockLayout) {
  auto block = BuildDropFiles({u"C:\\a", u"C:\\bb"}, 12, 34, true);
  // After the 20 header bytes come 4 + 1 + 5 + 1 + 1 = 12 UTF-16 units, the last one closing the
  // list: 44 bytes.
  ASSERT_EQ(block.size(), 20u + (4 + 1 + 5 + 1 + 1) * 2);
  EXPECT_EQ(block[0], 20);
  EXPECT_EQ(block[4], 12);
  EXPECT_EQ(block[8], 34);
  EXPECT_EQ(block[12], 1);
  EXPECT_EQ(block[16], 1);
  EXPECT_EQ(block[20], 'C');
  EXPECT_EQ(block[20 + 3 * 2], 'a');
  EXPECT_EQ(block[20 + 4 * 2], 0);
  EXPECT_EQ(block[20 + 5 * 2], 'C');
  EXPECT_EQ(block[block.size() - 2], 0);
  EXPECT_EQ(block[block.size() - 4], 0);
}

TEST(DragOut, OwnLoopTargetsAndCursors) {
  const DropWindowFacts plain{false, false, false}, accepts{true, false, false}, tree{false, true, false},
      own{true, false, true};
  EXPECT_EQ(ClassifyDropTarget({plain, plain, accepts}), DropTargetKind::kAcceptsFiles);  // a parent accepts
  EXPECT_EQ(ClassifyDropTarget({tree, accepts}), DropTargetKind::kFileManagerTree);
  EXPECT_EQ(ClassifyDropTarget({plain, plain}), DropTargetKind::kNone);
  EXPECT_EQ(ClassifyDropTarget({}), DropTargetKind::kNone);
  EXPECT_TRUE(IsOwnDropTarget({own, plain}));
  EXPECT_FALSE(IsOwnDropTarget({accepts}));
  EXPECT_EQ(DragCursorFor(DropTargetKind::kAcceptsFiles, 1), DragCursor::kSingle);
  EXPECT_EQ(DragCursorFor(DropTargetKind::kFileManagerTree, 3), DragCursor::kMultiple);
  EXPECT_EQ(DragCursorFor(DropTargetKind::kNone, 3), DragCursor::kNotAllowed);
}

}  // namespace
}  // namespace orvel
