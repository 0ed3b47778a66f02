/*
 * Exercises the reader that splits a response file into argument tokens, from byte order mark
 * detection to the length limit on a token. Test data is built as raw bytes and served by a
 * ByteSource, and read_all() drains a ResponseFileReader into a Result that holds the mode, the
 * tokens and their truncation flags. The sources differ in how they deliver data: one in small
 * pieces, the other as a long run of one byte. The last test swaps the process-wide system hooks
 * for a moment and puts them back.
 */
#include "engine/command/response_file.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/base/system_hooks.h"

namespace ov {
namespace {

using Mode = ResponseFileReader::Mode;
using Bytes = std::vector<uint8_t>;
using Tokens = std::vector<u16string>;

// The length comes from the view, so data with embedded zero bytes must arrive as a std::string of
// explicit length; a plain literal would end at its first zero.
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Writes each 16-bit unit by hand, so the result does not depend on the byte order of the machine.
// U+65E5 becomes E5 65 in little endian and 65 E5 in big endian.
Bytes utf16(u16view s, bool bigEndian, bool bom) {
  Bytes b;
  if (bom) b = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char16_t c : s) {
    const uint8_t lo = c & 0xFF, hi = c >> 8;
    if (bigEndian) {
      b.push_back(hi);
      b.push_back(lo);
    } else {
      b.push_back(lo);
      b.push_back(hi);
    }
  }
  return b;
}

// Hands out at most `chunk` bytes per read, to cross every buffer boundary.
class ChunkSource final : public ByteSource {
 public:
  ChunkSource(const Bytes& data, size_t chunk) : data_(data), chunk_(chunk) {}
  size_t read(uint8_t* dst, size_t n) override {
    // The smallest of the three limits wins. Once pos_ reaches the end, the remainder is 0 and so
    // is the return value, which marks the end of the data.
    size_t k = std::min({n, chunk_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, k, dst);
    pos_ += k;
    return k;
  }

 private:
  // Only a reference is kept, so the bytes must outlive the source.
  const Bytes& data_;
  size_t chunk_;
  size_t pos_ = 0;
};

// A long file that is never held in memory: `size` copies of one byte.
class RepeatSource final : public ByteSource {
 public:
  RepeatSource(uint8_t byte, size_t size) : byte_(byte), left_(size) {}
  size_t read(uint8_t* dst, size_t n) override {
    const size_t k = std::min(n, left_);
    std::fill_n(dst, k, byte_);
    left_ -= k;
    return k;
  }

 private:
  uint8_t byte_;
  size_t left_;
};

// tokens and truncated run in parallel: entry i of one belongs to entry i of the other.
struct Result {
  Mode mode;
  Tokens tokens;
  std::vector<bool> truncated;
};

Result read_all(ByteSource& src, Mode def, unsigned cp = 1252) {
  ResponseFileReader r(src, def, cp);
  // The mode is read before the first next(), so the constructor must already have settled it from
  // the mark or the default.
  Result out{r.mode(), {}, {}};
  u16string t;
  while (r.next(t)) {
    out.tokens.push_back(t);
    // truncated() speaks of the token just returned, so it has to be asked before next() moves on.
    out.truncated.push_back(r.truncated());
  }
  return out;
}

Result read_all(const Bytes& data, Mode def, size_t chunk = SIZE_MAX) {
  ChunkSource src(data, chunk);
  return read_all(src, def);
}

// def is the mode handed to the reader, mode the one it must report after looking for a mark.
struct EncodingCase {
  const char* name;
  Bytes data;
  Mode def;
  Mode mode;
  Tokens tokens;
};

TEST(ResponseFile, EncodingsAndByteOrderMarks) {
  const u16string text = u"  a.txt\r\n\"my file.c\"  \u65e5\u672c.txt\n";
  const Tokens expected{u"a.txt", u"my file.c", u"\u65e5\u672c.txt"};
  // In the row with ANSI bytes under the wide default, 61 62 20 63 64 pairs up as 0x6261 and
  // 0x6320. The blank is swallowed inside the second unit and separates nothing, and the last byte
  // has no partner and is dropped.
  const EncodingCase cases[] = {
      {"LE mark, narrow default", utf16(text, false, true), Mode::Ansi, Mode::Utf16LE, expected},
      {"BE mark, narrow default", utf16(text, true, true), Mode::Ansi, Mode::Utf16BE, expected},
      {"BE mark, wide default", utf16(text, true, true), Mode::Utf16LE, Mode::Utf16BE, expected},
      {"UTF-8 mark, wide default", bytes("\xEF\xBB\xBF" "a.txt \"my file.c\" \xE6\x97\xA5\xE6\x9C\xAC.txt"),
       Mode::Utf16LE, Mode::Utf8, expected},
      {"no mark, wide default", utf16(text, false, false), Mode::Utf16LE, Mode::Utf16LE, expected},
      // Without a mark the narrow default reads ANSI (Latin-1 natively).
      {"no mark, narrow default", bytes("caf\xE9.txt  b"), Mode::Ansi, Mode::Ansi, {u"caf\u00e9.txt", u"b"}},
      // ...and the wide default reads the same bytes as UTF-16LE.
      {"ANSI bytes, wide default", bytes("ab cd"), Mode::Utf16LE, Mode::Utf16LE, {u"\u6261\u6320"}},
      {"no mark, UTF-8 default", bytes("\xC3\xA9 x"), Mode::Utf8, Mode::Utf8, {u"\u00e9", u"x"}},
      {"empty", {}, Mode::Ansi, Mode::Ansi, {}},
      {"LE mark only", {0xFF, 0xFE}, Mode::Ansi, Mode::Utf16LE, {}},
      {"UTF-8 mark only", {0xEF, 0xBB, 0xBF}, Mode::Ansi, Mode::Utf8, {}},
      {"one byte", bytes("x"), Mode::Ansi, Mode::Ansi, {u"x"}},
      {"half a mark", {0xFF}, Mode::Ansi, Mode::Ansi, {u"\u00ff"}},
      {"part of a UTF-8 mark", {0xEF, 0xBB, 'x'}, Mode::Ansi, Mode::Ansi, {u"\u00ef\u00bbx"}},
      {"only separators", bytes(std::string("\0\0 \t\r\n\x1f", 7)), Mode::Ansi, Mode::Ansi, {}},
      // An odd byte at the end of a UTF-16 file is ignored.
      {"odd trailing byte", {0xFF, 0xFE, 'a', 0, 'b'}, Mode::Ansi, Mode::Utf16LE, {u"a"}},
      {"odd byte, BE", {0xFE, 0xFF, 0, 'a', 0, ' ', 0, 'b', 'c'}, Mode::Ansi, Mode::Utf16BE, {u"a", u"b"}},
  };
  for (const EncodingCase& c : cases) {
    // Pieces of one byte split the marks and every UTF-16 unit, and pieces of three end in the
    // middle of a unit. The tokens must come out as if the data had arrived at once.
    for (size_t chunk : {SIZE_MAX, size_t{1}, size_t{3}}) {
      const Result r = read_all(c.data, c.def, chunk);
      EXPECT_EQ(r.mode, c.mode) << c.name;
      EXPECT_EQ(r.tokens, c.tokens) << c.name << " chunk " << chunk;
    }
  }
}

TEST(ResponseFile, QuotesAndControlCharacters) {
  struct Case {
    const char* text;
    Tokens tokens;
  };
  // A quote may open inside a token, so a"b c"d gives the single token ab cd. An empty pair of
  // quotes still counts as a token. The literal with \x01 is written in two parts because b is a
  // hex digit and would be taken into the escape.
  const Case cases[] = {
      {"a\"b c\"d e", {u"ab cd", u"e"}},
      {"\"\" x", {u"", u"x"}},
      {"\"open quote to the end", {u"open quote to the end"}},
      {"\"line\nbreak\"", {u"line", u"break"}},  // below 32 ends a quoted token too
      {"a\x01" "b", {u"a", u"b"}},
      // A response file names no further response file.
      {"@inner.txt -x \"@other file\"", {u"@inner.txt", u"-x", u"@other file"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(bytes(c.text), Mode::Ansi).tokens, c.tokens) << c.text;
}

TEST(ResponseFile, OverlongTokenKeepsItsHeadAndDropsItsTail) {
  const size_t max = ResponseFileReader::kMaxToken;
  const std::string tail = "-jsp0x";  // must not come back as an argument
  const std::string narrow = std::string(max, 'n') + tail + " next";
  const u16string wide = u16string(max, u'w') + ascii_to_u16(tail) + u" next";
  const std::string utf8 = "\xEF\xBB\xBF" + [&] {
    std::string s;
    // Ten characters over the limit at three bytes each; the expected head has max characters, so
    // the limit counts UTF-16 units and not bytes.
    for (size_t i = 0; i < max + 10; ++i) s += "\xE6\x97\xA5";
    return s;
  }() + " next";

  const Result rs[] = {
      read_all(bytes(narrow), Mode::Ansi),
      read_all(utf16(wide, false, true), Mode::Ansi),
      read_all(bytes(utf8), Mode::Ansi),
  };
  const u16string heads[] = {u16string(max, u'n'), u16string(max, u'w'), u16string(max, u'\u65e5')};
  for (int i = 0; i < 3; ++i) {
    // Exactly two tokens: a third would mean that the cut tail had come back as an argument of its
    // own.
    ASSERT_EQ(rs[i].tokens.size(), 2u) << i;
    EXPECT_EQ(rs[i].tokens[0], heads[i]) << i;
    EXPECT_TRUE(rs[i].truncated[0]);
    EXPECT_EQ(rs[i].tokens[1], u"next");
    EXPECT_FALSE(rs[i].truncated[1]);
  }

  // Exactly the limit is no truncation.
  const Result exact = read_all(bytes(std::string(max, 'e')), Mode::Ansi);
  ASSERT_EQ(exact.tokens.size(), 1u);
  EXPECT_EQ(exact.tokens[0].size(), max);
  EXPECT_FALSE(exact.truncated[0]);
}

TEST(ResponseFile, CutNeverSplitsASurrogatePair) {
  // One unit is left below the limit, but the next character needs two. It is dropped whole, so
  // the token ends at kMaxToken - 1 and still counts as truncated.
  const u16string text = u16string(ResponseFileReader::kMaxToken - 1, u'x') + u"\U0001F600\U0001F600";
  const Result r = read_all(bytes("\xEF\xBB\xBF" + u16_to_utf8(text)), Mode::Ansi);
  ASSERT_EQ(r.tokens.size(), 1u);
  EXPECT_EQ(r.tokens[0], u16string(ResponseFileReader::kMaxToken - 1, u'x'));
  EXPECT_TRUE(r.truncated[0]);
}

TEST(ResponseFile, HugeFileWithoutSeparatorsStreams) {
  // 10u << 20 is 10,485,760 bytes, all of them one token for the reader.
  RepeatSource src('z', 10u << 20);
  const Result r = read_all(src, Mode::Ansi);
  ASSERT_EQ(r.tokens.size(), 1u);
  EXPECT_EQ(r.tokens[0].size(), ResponseFileReader::kMaxToken);
  RepeatSource wide(0x41, 10u << 20);  // "AA..." read as UTF-16 units 0x4141
  const Result w = read_all(wide, Mode::Utf16LE);
  ASSERT_EQ(w.tokens.size(), 1u);
  EXPECT_EQ(w.tokens[0].size(), ResponseFileReader::kMaxToken);
  RepeatSource blank(' ', 10u << 20);
  // Separators alone never start a token, so the first next() already returns false.
  EXPECT_TRUE(read_all(blank, Mode::Ansi).tokens.empty());
}

TEST(ResponseFile, BinaryJunkGivesBoundedTokens) {
  // The fixed seed gives the same junk on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  Bytes junk(1 << 18);
  for (uint8_t& b : junk) b = static_cast<uint8_t>(rng());
  for (Mode m : {Mode::Ansi, Mode::Utf8, Mode::Utf16LE, Mode::Utf16BE}) {
    const Result r = read_all(junk, m);
    EXPECT_FALSE(r.tokens.empty());
    for (const u16string& t : r.tokens) EXPECT_LE(t.size(), ResponseFileReader::kMaxToken);
  }
}

TEST(ResponseFile, BytesTheCodePageRejectsAreKeptWidened) {
  const SystemHooks saved = system_hooks();
  SystemHooks failing = saved;
  failing.to_utf16 = [](unsigned, std::string_view, std::u16string& out) {
    // Leaves text behind and then reports failure, so the test notices if the reader uses the
    // output of a failed conversion.
    out = u"partial";
    return false;
  };
  install_system_hooks(failing);
  const Result r = read_all(bytes("\x81\x40z"), Mode::Ansi);
  install_system_hooks(saved);
  // Each byte is widened by itself: 0x81 becomes U+0081 and 0x40 becomes '@'.
  EXPECT_EQ(r.tokens, (Tokens{u"\u0081@z"}));
}

}  // namespace
}  // namespace ov
