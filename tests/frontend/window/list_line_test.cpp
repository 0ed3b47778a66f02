#include "frontend/window/list_line.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

// A line in the member list's fixed columns.
std::u16string Line(std::u16string_view attributes, std::u16string_view name) {
  std::u16string line = u"             1,234 2024/05/06 07:08:09  45.3% -lh5-              ";
  line += u"     12 ";  // sequence number, columns 65-71
  line += attributes;
  line.resize(kLineNameColumn, u' ');
  line += name;
  return line;
}

constexpr SystemColours kSystem{0xFFFFFF, 0x000000, 0x6A240A, 0xFFFFFE};

TEST(ListLine, SplitsTheFixedColumnsAndThePath) {
  LineParts p = SplitLine(Line(u"---w--", u"dir\\sub\\File.TXT"), false);
  EXPECT_EQ(p.fileName, u"File.TXT");
  EXPECT_EQ(p.folder, u"dir/sub/");
  EXPECT_EQ(p.size, u"             1,234");
  EXPECT_EQ(p.time, u"2024/05/06 07:08:09");
  EXPECT_EQ(p.ratio, u" 45.3%");
  EXPECT_EQ(p.method.substr(0, 5), u"-lh5-");
  EXPECT_EQ(SplitLine(Line(u"---w--", u"dir\\sub\\File.TXT"), true).fileName, u"file.txt");
  EXPECT_EQ(SplitLine(Line(u"---w--", u"top.c"), false).folder, u"");
  // A short line gives empty parts, not a fault.
  EXPECT_EQ(SplitLine(u"   12", false).time, u"");
}

TEST(ListLine, AttributeColoursLaterRulesWin) {
  struct Case {
    const char16_t* attributes;
    int64_t colour;
  } cases[] = {
      {u"---w--", -1},
      {u"---r--", 0x008000},
      {u"--hw--", 0x800000},
      {u"-shw--", 0x800080},   // hidden system file: the system colour
      {u"a-hr--", 0x800000},
      {u"---w-\u4000", 0x400080},
      {u"---w-\u0800", 0x0080FF},
      {u"---w-\u4800", 0x400080},
      {u"---R-\u4000", 0x008000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(AttributeColour(Line(c.attributes, u"a")), c.colour);
  }
}

TEST(ListLine, ColoursBySelectionFocusAndFilter) {
  std::u16string plain = Line(u"---w--", u"dir\\a");
  std::u16string hidden = Line(u"--hw--", u"dir\\a");
  LineColours n = PickLineColours(plain, false, true, false, kSystem);
  EXPECT_EQ(n.text, kSystem.windowText);
  EXPECT_EQ(n.background, kSystem.window);
  EXPECT_EQ(n.path, kSystem.windowText);
  EXPECT_FALSE(n.hollow);
  // The filter paints the path column blue.
  EXPECT_EQ(PickLineColours(plain, false, true, true, kSystem).path, 0xFF0000u);
  EXPECT_EQ(PickLineColours(hidden, false, true, false, kSystem).path, 0x800000u);
  // An attribute colours the text of a normal line, the background of a selected one.
  EXPECT_EQ(PickLineColours(hidden, false, true, false, kSystem).text, 0x800000u);
  LineColours s = PickLineColours(hidden, true, true, false, kSystem);
  EXPECT_EQ(s.background, 0x800000u);
  EXPECT_EQ(s.text, kSystem.highlightText);
  EXPECT_EQ(PickLineColours(plain, true, true, false, kSystem).background, kSystem.highlight);
  // Selected without the focus: normal colours in a highlight frame.
  LineColours h = PickLineColours(plain, true, false, false, kSystem);
  EXPECT_TRUE(h.hollow);
  EXPECT_EQ(h.background, kSystem.window);
}

}  // namespace
}  // namespace orvel
