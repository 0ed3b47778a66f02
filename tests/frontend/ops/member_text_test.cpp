// The text of a viewed member: the byte order marks, UTF-8 without one, the
// order of the code-page probe (through a converter that records what it was
// asked), and the two decoders of the module's own.
#include "frontend/ops/member_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "frontend/ops/work_directory.h"

namespace orvel {
namespace {

// Records each request; succeeds only for `accepts` (strict or not as given),
// mapping each byte to the code point of the same value.
struct FakeSystem {
  std::vector<std::pair<unsigned, bool>> asked;
  unsigned accepts = 0;
  bool acceptsStrict = true;
  static bool Decode(void* self, unsigned cp, bool strict, std::string_view b, std::wstring* out) {
    FakeSystem& f = *static_cast<FakeSystem*>(self);
    f.asked.emplace_back(cp, strict);
    if (cp != f.accepts || (strict && !f.acceptsStrict)) return false;
    for (char c : b) out->push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return true;
  }
  CodePageConverter converter() { return {Decode, this, 932}; }
};

using Asked = std::vector<std::pair<unsigned, bool>>;

// Every byte of a literal, zeros included.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
  return std::string(s, N - 1);
}

TEST(MemberText, ByteOrderMarksChooseTheEncoding) {
  struct Case {
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {Bytes("\xFF\xFE" "A\0\xE5\x65\x2C\x67"), L"A\u65E5\u672C"},
      {Bytes("\xFE\xFF\0A\x65\xE5\x67\x2C"), L"A\u65E5\u672C"},
      {"\xFF\xFE" "A", L""},  // an odd last byte is dropped
      {"\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC\r\nx", L"\u65E5\u672C\r\nx"},
      {"\xEF\xBB\xBF\xE6\x97", L"\uFFFD\uFFFD"},  // a damaged UTF-8 text still shows
  };
  for (const Case& c : cases) {
    FakeSystem f;
    EXPECT_EQ(DecodeMemberText(c.bytes, f.converter()), c.text);
    EXPECT_TRUE(f.asked.empty());
  }
}

TEST(MemberText, TextWithoutAMarkGoesThroughTheProbe) {
  // Valid UTF-8 (plain ASCII included) needs no code page.
  FakeSystem utf8;
  EXPECT_EQ(DecodeMemberText("\xE6\x97\xA5 ok", utf8.converter()), L"\u65E5 ok");
  EXPECT_TRUE(utf8.asked.empty());

  // Shift_JIS bytes are no UTF-8: the system code page first, strictly.
  FakeSystem sjis;
  sjis.accepts = 932;
  EXPECT_EQ(DecodeMemberText("\x93\xFA", sjis.converter()).size(), 2u);
  EXPECT_EQ(sjis.asked, (Asked{{932, true}}));

  // With an escape the three escape code pages come first, without the strict flag.
  FakeSystem jis;
  jis.accepts = 50221;
  DecodeMemberText("\x1B$B\x46\x7C\x1B(B", jis.converter());
  EXPECT_EQ(jis.asked, (Asked{{50220, false}, {50221, false}}));

  // Nothing strict fits: the system code page without the flag; nothing at all: "-ERR-".
  FakeSystem loose;
  loose.accepts = 932;
  loose.acceptsStrict = false;
  EXPECT_FALSE(DecodeMemberText("\x93\xFA\x80", loose.converter()).empty());
  EXPECT_EQ(loose.asked, (Asked{{932, true}, {20932, true}, {10001, true}, {28591, true}, {932, false}}));
  FakeSystem none;
  none.accepts = 1;
  EXPECT_EQ(DecodeMemberText("\x1B\x93", none.converter()), L"-ERR-");
  EXPECT_EQ(none.asked.size(), 8u);
}

TEST(MemberText, Utf8DecoderRefusesMalformedSequences) {
  struct Case {
    std::string bytes;
    bool strictOk;
    std::wstring loose;
  } cases[] = {
      {"a\xC3\xA9", true, L"a\u00E9"},
      {"\xF0\x9F\x98\x80", true, L"\xD83D\xDE00"},
      {"\xC0\x80", false, L"\uFFFD\uFFFD"},          // overlong
      {"\xED\xA0\x80", false, L"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", false, L"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE6\x97", false, L"\uFFFD\uFFFD"},          // cut short
      {"\xFF", false, L"\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    std::wstring out;
    EXPECT_EQ(DecodeUtf8(c.bytes, true, &out), c.strictOk);
    EXPECT_TRUE(DecodeUtf8(c.bytes, false, &out));
    EXPECT_EQ(out, c.loose);
  }
}

TEST(MemberText, Iso2022JpBecomesShiftJis) {
  std::string out;
  // "日本語" and a half-width katakana between ASCII.
  ASSERT_TRUE(Iso2022JpToShiftJis("a\x1B$B\x46\x7C\x4B\x5C\x38\x6C\x1B(Bb\x1B(I\x31\x1B(B", &out));
  EXPECT_EQ(out, "a\x93\xFA\x96\x7B\x8C\xEA" "b\xB1");
  for (const char* bad : {"\x1B$(D\x21\x21", "\x1B$B\x46", "\xA4", "\x1B$B\x46\x10"}) EXPECT_FALSE(Iso2022JpToShiftJis(bad, &out));
}

TEST(WorkDirectory, InstanceDirectoryNames) {
  EXPECT_EQ(InstanceDirectoryName(L"C:\\Temp\\", 0), L"C:\\Temp\\ORVL000_");
  EXPECT_EQ(InstanceDirectoryName(L"C:\\Temp", 0xAB), L"C:\\Temp\\ORVL0ab_");
  EXPECT_EQ(InstanceDirectoryName(L"C:\\Temp", 0xFFF), L"C:\\Temp\\ORVLfff_");
  EXPECT_EQ(InstanceDirectoryName(L"C:\\Temp\\\\", 4096), L"C:\\Temp\\ORVLWRK_");
}

}  // namespace
}  // namespace orvel
