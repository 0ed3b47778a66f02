#include "frontend/window/member_line.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using orvel::SortOrder;
using orvel::Text;

std::string Narrow(const Text& t) {
  std::string s;
  for (char16_t c : t) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

struct Member {
  uint64_t size;
  const char* time;  // "YYYY/MM/DD hh:mm:ss" or null
  const char16_t* name;
};

// Sizes up to 5,000,000,000, no time stamp, directories, deep paths, blanks
// and Japanese characters.
const Member kMembers[] = {
    {5000000000ull, "2024/01/02 03:04:05", u"big.bin"},
    {3000000000ull, "2024/01/02 03:04:05", u"dir\\b.txt"},
    {24, nullptr, u"a.txt"},
    {1000, "1999/12/31 23:59:58", u"b"},
    {0, "2024/01/02 03:04:05", u"a.c"},
    {7, "2010/06/01 00:00:00", u"x.TXT"},
    {7, "2010/06/01 00:00:00", u"x.txt"},
    {12, "2001/02/03 04:05:06", u"deep\\er\\path\\z.lzh"},
    {99, "2001/02/03 04:05:06", u"name with blanks.doc"},
    {5, "2020/05/05 05:05:05", u"\u65e5\u672c\u8a9e.txt"},
    {1, "2020/05/05 05:05:05", u"AB\\x"},
    {2, "2020/05/05 05:05:05", u"ABC\\x"},
};

orvel::MemberTime ParseTime(const char* t) {
  orvel::MemberTime m{};
  std::sscanf(t, "%hu/%hu/%hu %hu:%hu:%hu", &m.year, &m.month, &m.day, &m.hour, &m.minute, &m.second);
  return m;
}

Text LineOf(const Member& m, uint32_t sequence) {
  orvel::MemberFields f{};
  f.size = m.size;
  f.hasTime = m.time != nullptr;
  if (m.time) f.time = ParseTime(m.time);
  f.showRatio = true;
  f.perMille = 453;
  f.method = u"-lh5-";
  f.sequence = sequence;
  Text attr = orvel::AttributeText(0x20, true, u"");
  f.attributes = attr;
  f.name = m.name;
  return orvel::BuildMemberLine(f);
}

TEST(MemberLine, ColumnsMatchTheFormatStrings) {
  Text line = LineOf(kMembers[0], 1);
  EXPECT_EQ(Narrow(line),
            "     5,000,000,000 2024/01/02 03:04:05  45.3% -lh5-                    1 a--w-  big.bin");
  EXPECT_EQ(line.substr(orvel::kNameColumn), u"big.bin");
  Text noTime = LineOf(kMembers[2], 9999999);
  EXPECT_EQ(Narrow(noTime),
            "                24                      45.3% -lh5-              9999999 a--w-  a.txt");
  // Over-long fields are cut; the name stays at column 80.
  orvel::MemberFields f{};
  f.size = 18446744073709551615ull;
  f.method = u"a-method-longer-than-eighteen";
  f.perMille = 123456;
  f.showRatio = true;
  f.sequence = 123456789;
  f.attributes = u"abcdefgh";
  f.name = u"n";
  Text cut = orvel::BuildMemberLine(f);
  EXPECT_EQ(cut.size(), orvel::kNameColumn + 1);
  EXPECT_EQ(Narrow(cut.substr(39, 41)), "999.9% a-method-longer-th 9999999 abcdef ");
  f.showRatio = false;
  EXPECT_EQ(Narrow(orvel::BuildMemberLine(f).substr(39, 7)), "       ");
}

TEST(MemberLine, NumberTextGroupsWithTheLocaleSeparator) {
  EXPECT_EQ(orvel::NumberText(0), u"0");
  EXPECT_EQ(orvel::NumberText(999), u"999");
  EXPECT_EQ(orvel::NumberText(1000), u"1,000");
  EXPECT_EQ(orvel::NumberText(5000000000ull), u"5,000,000,000");
  orvel::textServices().thousandsSeparator = u"\u00a0";
  Text t = orvel::NumberText(1234567);
  EXPECT_EQ(t, u"1\u00a0234\u00a0567");
  EXPECT_EQ(orvel::LineSize(u"     " + t + u" x"), 1234567u);
  orvel::textServices().thousandsSeparator = u",";
  EXPECT_EQ(orvel::LineSignedSize(u"    1,000 x"), 1000);
  EXPECT_EQ(orvel::LineSignedSize(u"  -24"), -24);
}

TEST(MemberLine, AttributeText) {
  struct Case {
    int32_t value;
    bool lzh;
    const char16_t* string;
    const char16_t* expected;
  } cases[] = {
      {0, false, u"", u"---w-"},
      {0x23, false, u"", u"a-hr-"},
      {0x04, false, u"", u"-s-w-"},
      {0x30, false, u"", u"a--w-"},
      {0x18, false, u"", u"---w-"},
      {0x4120, true, u"", u"a--w-A"},
      {0x4120, false, u"", u"a--w-"},
      {-1, false, u"RWXA", u"rwxa--"},
      {-1, true, u"Ab", u"ab  --"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(orvel::AttributeText(c.value, c.lzh, c.string), c.expected);
  }
}

TEST(MemberLine, DosTime) {
  orvel::MemberTime t{};
  EXPECT_FALSE(orvel::SplitDosTime(0, 0x1234, &t));
  ASSERT_TRUE(orvel::SplitDosTime(static_cast<uint16_t>((44 << 9) | (1 << 5) | 2),
                                  static_cast<uint16_t>((3 << 11) | (4 << 5) | 2), &t));
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 2);
  EXPECT_EQ(t.hour, 3);
  EXPECT_EQ(t.minute, 4);
  EXPECT_EQ(t.second, 4);
}

// The names of the table in the order a sort gives.
std::vector<std::u16string> Sorted(const SortOrder& order) {
  orvel::MemberChain chain;
  uint32_t seq = 1;
  for (const Member& m : kMembers) EXPECT_TRUE(chain.Append(LineOf(m, seq++)));
  EXPECT_TRUE(chain.Sort(order));
  std::vector<std::u16string> names;
  for (auto* n = chain.head(); n; n = n->next) names.emplace_back(orvel::LineName(n->view()));
  EXPECT_EQ(names.size(), chain.count());
  return names;
}

using Names = std::vector<std::u16string>;
const char16_t* const kJapanese = u"\u65e5\u672c\u8a9e.txt";

TEST(MemberSort, EveryKeyReverseAndIgnorePath) {
  struct Case {
    const char* what;
    SortOrder order;
    Names expected;
  } cases[] = {
      {"none",
       {orvel::kSortNone, false, false},
       {u"big.bin", u"dir\\b.txt", u"a.txt", u"b", u"a.c", u"x.TXT", u"x.txt", u"deep\\er\\path\\z.lzh",
        u"name with blanks.doc", kJapanese, u"AB\\x", u"ABC\\x"}},
      {"none reverse",
       {orvel::kSortNone, true, false},
       {u"ABC\\x", u"AB\\x", kJapanese, u"name with blanks.doc", u"deep\\er\\path\\z.lzh", u"x.txt", u"x.TXT",
        u"a.c", u"b", u"a.txt", u"dir\\b.txt", u"big.bin"}},
      // Folders first; 'AB\x' before 'ABC\x'; names by whole name.
      {"name",
       {orvel::kSortName, false, false},
       {u"AB\\x", u"ABC\\x", u"deep\\er\\path\\z.lzh", u"dir\\b.txt", u"a.c", u"a.txt", u"b", u"big.bin",
        u"name with blanks.doc", u"x.TXT", u"x.txt", kJapanese}},
      {"name reverse",
       {orvel::kSortName, true, false},
       {kJapanese, u"x.TXT", u"x.txt", u"name with blanks.doc", u"big.bin", u"b", u"a.txt", u"a.c",
        u"dir\\b.txt", u"deep\\er\\path\\z.lzh", u"ABC\\x", u"AB\\x"}},
      // 'b' (no extension) first; x.TXT and x.txt tie and keep archive order.
      {"extension",
       {orvel::kSortExtension, false, false},
       {u"AB\\x", u"ABC\\x", u"deep\\er\\path\\z.lzh", u"dir\\b.txt", u"b", u"big.bin", u"a.c",
        u"name with blanks.doc", u"a.txt", u"x.TXT", u"x.txt", kJapanese}},
      {"extension ignoring paths",
       {orvel::kSortExtension, false, true},
       {u"b", u"AB\\x", u"ABC\\x", u"big.bin", u"a.c", u"name with blanks.doc", u"deep\\er\\path\\z.lzh",
        u"a.txt", u"dir\\b.txt", u"x.TXT", u"x.txt", kJapanese}},
      // No time stamp first; equal stamps in ascending path order.
      {"time",
       {orvel::kSortTimeStamp, false, false},
       {u"a.txt", u"b", u"deep\\er\\path\\z.lzh", u"name with blanks.doc", u"x.TXT", u"x.txt", u"AB\\x",
        u"ABC\\x", kJapanese, u"dir\\b.txt", u"big.bin", u"a.c"}},
      {"time reverse keeps ties ascending",
       {orvel::kSortTimeStamp, true, false},
       {u"dir\\b.txt", u"big.bin", u"a.c", u"AB\\x", u"ABC\\x", kJapanese, u"x.TXT", u"x.txt",
        u"deep\\er\\path\\z.lzh", u"name with blanks.doc", u"b", u"a.txt"}},
      {"size",
       {orvel::kSortSize, false, false},
       {u"a.c", u"AB\\x", u"ABC\\x", kJapanese, u"x.TXT", u"x.txt", u"deep\\er\\path\\z.lzh", u"a.txt",
        u"name with blanks.doc", u"b", u"dir\\b.txt", u"big.bin"}},
      {"size reverse",
       {orvel::kSortSize, true, false},
       {u"big.bin", u"dir\\b.txt", u"b", u"name with blanks.doc", u"a.txt", u"deep\\er\\path\\z.lzh", u"x.TXT",
        u"x.txt", kJapanese, u"ABC\\x", u"AB\\x", u"a.c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Sorted(c.order), c.expected);
  }
}

// Ordinal services and their byte keys: the keyed sort must give the same
// orders as comparing the texts at every step.
int OrdinalCompare(orvel::TextView a, orvel::TextView b, bool ignoreCase) {
  std::u16string x(a), y(b);
  if (ignoreCase)
    for (auto* t : {&x, &y})
      for (char16_t& c : *t)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return x < y ? -1 : (x > y ? 1 : 0);
}
std::string OrdinalKey(orvel::TextView t, bool ignoreCase) {
  std::string key;
  for (char16_t c : t) {
    if (ignoreCase && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    key += static_cast<char>(c >> 8);
    key += static_cast<char>(c & 0xFF);
  }
  return key;
}

TEST(MemberSort, SortKeysGiveTheSameOrders) {
  orvel::TextServices saved = orvel::textServices();
  for (int32_t key = orvel::kSortName; key <= orvel::kSortSize; ++key)
    for (bool reverse : {false, true})
      for (bool ignorePath : {false, true}) {
        SCOPED_TRACE(key * 100 + reverse * 10 + ignorePath);
        orvel::textServices().compare = OrdinalCompare;
        orvel::textServices().sortKey = nullptr;
        Names plain = Sorted({key, reverse, ignorePath});
        orvel::textServices().sortKey = OrdinalKey;
        EXPECT_EQ(Sorted({key, reverse, ignorePath}), plain);
      }
  orvel::textServices() = saved;
}

// Weights in code order for everything but a-z: with them the sort must give
// the orders of the ordinal comparison, on folders of unequal lengths, empty
// components, names with and without extensions, one or both separators.
const uint8_t* OrdinalWeights(bool) {
  static const auto table = [] {
    std::array<uint8_t, 128> w{};
    for (int c = 0x20; c < 0x7F; ++c)
      if (c < 'a' || c > 'z') w[c] = static_cast<uint8_t>(c);
    return w;
  }();
  return table.data();
}

std::vector<Text> GeneratedLines(bool bothSeparators) {
  const char16_t chars[] = u" 09AaZz_.~!";
  std::mt19937 rng(bothSeparators ? 3 : 4);
  auto part = [&](size_t most) {
    Text t;
    for (size_t n = rng() % (most + 1); n > 0; --n) t += chars[rng() % (sizeof chars / sizeof chars[0] - 1)];
    return t;
  };
  std::vector<Text> lines;
  for (uint32_t i = 1; i <= 600; ++i) {
    Text name;
    for (int depth = static_cast<int>(rng() % 3); depth > 0; --depth)
      name += part(3) + (bothSeparators && rng() % 3 == 0 ? u"/" : u"\\");
    name += part(5);
    Member m{rng() % 3, rng() % 2 ? "2020/01/01 00:00:00" : "2020/01/02 00:00:00", name.c_str()};
    lines.push_back(LineOf(m, i));
  }
  return lines;
}

TEST(MemberSort, AsciiWeightsGiveTheSameOrders) {
  orvel::TextServices saved = orvel::textServices();
  for (bool both : {false, true}) {
    std::vector<Text> lines = GeneratedLines(both);
    auto sorted = [&](const SortOrder& order) {
      orvel::MemberChain chain;
      for (const Text& l : lines) chain.Append(l);
      EXPECT_TRUE(chain.Sort(order));
      Names names;
      for (auto* n = chain.head(); n; n = n->next) names.emplace_back(n->view());
      return names;
    };
    for (int32_t key = orvel::kSortName; key <= orvel::kSortSize; ++key)
      for (bool reverse : {false, true})
        for (bool ignorePath : {false, true}) {
          SCOPED_TRACE(both * 1000 + key * 100 + reverse * 10 + ignorePath);
          orvel::textServices().compare = OrdinalCompare;
          orvel::textServices().sortKey = nullptr;
          orvel::textServices().asciiWeights = nullptr;
          Names plain = sorted({key, reverse, ignorePath});
          orvel::textServices().sortKey = OrdinalKey;
          orvel::textServices().asciiWeights = OrdinalWeights;
          EXPECT_EQ(sorted({key, reverse, ignorePath}), plain);
        }
  }
  orvel::textServices() = saved;
}

TEST(MemberSort, ThirtyThousandAndOneMembersStayStableAndComplete) {
  orvel::MemberChain chain;
  for (uint32_t i = 1; i <= 30001; ++i) {
    Member m{i % 7, "2020/01/01 00:00:00", u"f"};
    ASSERT_TRUE(chain.Append(LineOf(m, i)));
  }
  ASSERT_TRUE(chain.Sort({orvel::kSortSize, false, false}));
  uint64_t lastSize = 0;
  uint32_t lastSeq = 0, count = 0;
  for (auto* n = chain.head(); n; n = n->next, ++count) {
    uint64_t size = orvel::LineSize(n->view());
    uint32_t seq = static_cast<uint32_t>(orvel::LineSize(n->view().substr(orvel::kSequenceColumn)));
    ASSERT_GE(size, lastSize);
    if (size == lastSize) ASSERT_GT(seq, lastSeq);
    lastSize = size;
    lastSeq = seq;
  }
  EXPECT_EQ(count, 30001u);
  ASSERT_TRUE(chain.Sort({orvel::kSortNone, false, false}));
  uint32_t expected = 1;
  for (auto* n = chain.head(); n; n = n->next)
    ASSERT_EQ(orvel::LineSize(n->view().substr(orvel::kSequenceColumn)), expected++);
}

TEST(MemberSort, HeaderClicksCycle) {
  SortOrder o{orvel::kSortTimeStamp, true, false};
  std::vector<std::pair<int32_t, bool>> seen;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(orvel::HeaderSortStep(1, &o));
    seen.emplace_back(o.key, o.reverse);
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, bool>>{{1, false}, {1, true}, {2, false}, {2, true}, {0, false},
                                                          {1, false}}));
  // Three clicks on the size header return to archive order with reverse off.
  o = {orvel::kSortName, true, false};
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(orvel::HeaderSortStep(2, &o));
  EXPECT_EQ(o.key, orvel::kSortNone);
  EXPECT_FALSE(o.reverse);
  EXPECT_FALSE(orvel::HeaderSortStep(4, &o));
  EXPECT_FALSE(orvel::HeaderSortStep(5, &o));
}

TEST(MemberSort, SortCommands) {
  SortOrder o{orvel::kSortName, true, false};
  EXPECT_FALSE(orvel::SortByCommand(orvel::kSortName, &o));
  EXPECT_TRUE(orvel::SortByCommand(orvel::kSortSize, &o));
  EXPECT_EQ(o.key, orvel::kSortSize);
  EXPECT_TRUE(o.reverse);  // the reverse flag stays
  EXPECT_TRUE(orvel::DontSortCommand(&o));
  EXPECT_EQ(o.key, orvel::kSortNone);
  EXPECT_FALSE(orvel::DontSortCommand(&o));
}

TEST(FolderFilter, SetsAndTogglesTheFolder) {
  struct Case {
    const char16_t* folder;
    const char16_t* current;
    const char16_t* all;
    const char16_t* filter;
    bool active;
  } cases[] = {
      {u"", u"*.*", u"*.*", u"*.*", false},
      {u"", u"dir\\*.*", u"*", u"*", false},
      {u"dir\\", u"*.*", u"*.*", u"dir\\*.*", true},
      {u"dir\\", u"*", u"*", u"dir\\*", true},
      {u"dir\\sub/", u"*.*", u"*.*", u"dir\\sub/*.*", true},
      // The same folder a second time turns the filter off.
      {u"dir\\", u"dir\\*.*", u"*.*", u"*.*", false},
      {u"dir\\", u"dir\\*", u"*", u"*", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.folder) + " / " + Narrow(c.current));
    orvel::FolderFilter f = orvel::NextFolderFilter(c.folder, c.current, c.all);
    EXPECT_EQ(f.filter, c.filter);
    EXPECT_EQ(f.active, c.active);
  }
  EXPECT_EQ(orvel::FolderOf(u"a\\b/c.txt"), u"a\\b/");
  EXPECT_EQ(orvel::FolderOf(u"c.txt"), u"");
}

TEST(MemberPaths, FlagsAndTopLevel) {
  struct Case {
    const char16_t* path;
    int32_t flags;
  } cases[] = {
      {u"a\\b.txt", 0},          {u"\\root.txt", orvel::kPathAbsolute},
      {u"/root.txt", orvel::kPathAbsolute}, {u"..\\up.txt", orvel::kPathInvalid},
      {u"a\\..\\b", 0},          {u"a\\..\\..\\b", orvel::kPathInvalid},
      {u"a\\...\\b", orvel::kPathInvalid}, {u"a\\b:c", orvel::kPathInvalid},
      {u"C:\\x", orvel::kPathInvalid},     {u".\\a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    EXPECT_EQ(orvel::MemberPathFlags(c.path, 1), c.flags);
    EXPECT_EQ(orvel::MemberPathFlags(c.path, 0), 0);
  }
  EXPECT_EQ(orvel::MemberPathFlags(u"a\\..\\b", 4), orvel::kPathInvalid);

  Text ref;
  EXPECT_FALSE(orvel::TopLevelDiffers(u"a\\1", &ref));
  EXPECT_FALSE(orvel::TopLevelDiffers(u"A\\2", &ref));
  EXPECT_TRUE(orvel::TopLevelDiffers(u"b", &ref));
  EXPECT_EQ(orvel::FirstComponent(u"C:\\dir\\x"), u"dir\\");
  EXPECT_EQ(orvel::FirstComponent(u"\\\\srv\\share\\\\x"), u"\\");
  EXPECT_EQ(orvel::FirstComponent(u"\\top\\x"), u"top\\");
  EXPECT_EQ(orvel::FirstComponent(u"plain"), u"plain");
}

}  // namespace
