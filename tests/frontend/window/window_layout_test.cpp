#include "frontend/window/window_layout.h"

#include <gtest/gtest.h>

#include "frontend/window/list_columns.h"
#include "frontend/window/window_title.h"

namespace orvel {
namespace {

// With both bars the list gets 400 - 30 - 22 = 348 in height and 500 - 14 = 486 in width.
TEST(MainLayout, ListFillsWhatTheBarsLeave) {
  struct Case {
    const char* name;
    bool toolbar, status;
    Box strip, list, status_;
  } cases[] = {
      {"both bars", true, true, {0, 30, 14, 348}, {14, 30, 486, 348}, {0, 378, 500, 22}},
      {"no toolbar", false, true, {0, 0, 14, 378}, {14, 0, 486, 378}, {0, 378, 500, 22}},
      {"no status bar", true, false, {0, 30, 14, 370}, {14, 30, 486, 370}, {0, 400, 500, 0}},
      {"neither", false, false, {0, 0, 14, 400}, {14, 0, 486, 400}, {0, 400, 500, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bar heights 30 and 22 are passed even for hidden bars, so the layout must ignore them
    // when the flag is false.
    MainLayoutInput in{500, 400, c.toolbar, 30, c.status, 22, 14};
    MainLayout out = LayoutMainWindow(in);
    EXPECT_EQ(out.strip, c.strip);
    EXPECT_EQ(out.list, c.list);
    EXPECT_EQ(out.status, c.status_);
  }
  // Large buttons widen the strip; a window too small for the bars gets empty children.
  MainLayout small = LayoutMainWindow({10, 20, true, 30, true, 22, StripWidth(true)});
  // The strip is cut to the client width of 10, which leaves the list no width. The height would
  // be 20 - 30 - 22 = -32 and is held at 0.
  EXPECT_EQ(small.strip.width, 10);
  EXPECT_EQ(small.list.width, 0);
  EXPECT_EQ(small.list.height, 0);
  EXPECT_EQ(OwnToolbarHeight(22), 29);
}

// The first edge is the text width plus 10 but at least 150: 40 gives 150, 200 gives 210. The
// third is 600 - 20 = 580 and the second lies 120 before it; the false flag moves both 3 to the
// left. The final -1 lets the last part run to the bar's end.
TEST(StatusParts, EdgesFollowTheTextAndTheClientSize) {
  EXPECT_EQ(StatusPartEdges(40, 600, 20, true), (std::array<int, 4>{150, 460, 580, -1}));
  EXPECT_EQ(StatusPartEdges(200, 600, 20, true), (std::array<int, 4>{210, 460, 580, -1}));
  EXPECT_EQ(StatusPartEdges(40, 600, 20, false), (std::array<int, 4>{150, 457, 577, -1}));
  EXPECT_EQ(ProgressBarBox({460, 0, 120, 20}), (Box{463, 3, 117, 14}));
}

TEST(ProgressBar, RepaintsOnlyTheChangedColumns) {
  EXPECT_EQ(ProgressFilledWidth(200, 50), 100);
  EXPECT_EQ(ProgressFilledWidth(200, 150), 200);
  EXPECT_EQ(ProgressFilledWidth(200, -5), 0);
  // At 200 pixels, 10 percent ends at 20 and 30 percent at 60, so columns 20 to 59 change in
  // either direction.
  EXPECT_EQ(ProgressChangedColumns(200, 15, 10, 30), (Box{20, 0, 40, 15}));
  EXPECT_EQ(ProgressChangedColumns(200, 15, 30, 10), (Box{20, 0, 40, 15}));
  EXPECT_EQ(ProgressChangedColumns(200, 15, 30, 30).width, 0);
}

// Every character 6 pixels wide and 13 high.
class FixedFont : public FontMetrics {
 public:
  int TextWidth(std::u16string_view text) const override { return 6 * static_cast<int>(text.size()); }
  int TextHeight(std::u16string_view) const override { return 13; }
};

TEST(ListColumns, WidthsInTheListFont) {
  FixedFont font;
  EXPECT_EQ(RowHeight(font), 15);
  EXPECT_EQ(HeaderHeight(font), 17);
  ColumnFigures figures;
  ColumnWidths w = ComputeColumnWidths(font, figures, 1000, 14);
  // Name: widest name 100 + 10 is above the "OOOOOO00.OOO" minimum of 72; then P (6) + 5.
  EXPECT_EQ(w[0], 121);
  EXPECT_EQ(w[1], 6 * 7 + 6);       // "100,000"
  EXPECT_EQ(w[2], 6 * 19 + 6);
  EXPECT_EQ(w[3], 6 * 6 + 6);       // "000.0%" is wider than "ratio"
  EXPECT_EQ(w[4], 6 * 9 + 6);
  EXPECT_EQ(w[5], 2000);

  // 20 + 10 is below the minimum of 72, so the minimum counts.
  figures.widestName = 20;
  EXPECT_EQ(NameColumnWidth(font, figures, 1000, 14), 72 + 6 + 5);
  // 900 would need more than half the width of 1000, so the column is capped at that half less 14.
  figures.widestName = 900;
  EXPECT_EQ(NameColumnWidth(font, figures, 1000, 14), 500 - 14);
  // One digit measures only 6, so the minimum of 40 applies before the margin of 6.
  figures.largestSizeText = u"1";
  EXPECT_EQ(SizeColumnWidth(font, figures), 40 + 6);
}

TEST(WindowTitle, ShowsNameFolderAndFormat) {
  struct Case {
    const char16_t* path;
    const char16_t* title;
  } cases[] = {
      {u"", u"Orvel - No File"},
      {u"C:\\Work\\a.lzh", u"Orvel - a.lzh on C:/Work/ [LZH]"},
      {u"C:\\Work\\.\\old\\..\\b.lzh", u"Orvel - b.lzh on C:/Work/ [LZH]"},
      {u"C:\\a.lzh", u"Orvel - a.lzh on C:/ [LZH]"},
      {u"a.lzh", u"Orvel - a.lzh [LZH]"},
      {u"\\\\server\\share\\x.lzh", u"Orvel - x.lzh on //server/share/ [LZH]"},
      {u"C:\\..\\a.lzh", u"Orvel - a.lzh on C:/ [LZH]"},
  };
  for (const Case& c : cases) {
    std::u16string path(c.path);
    // Copying unit by unit into a narrow string is enough for the trace because these paths are
    // all ASCII.
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(WindowTitle(c.path, u"LZH"), c.title);
  }
}

}  // namespace
}  // namespace orvel
