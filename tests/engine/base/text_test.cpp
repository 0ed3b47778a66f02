/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, and that malformed UTF-8
 * turns into U+FFFD.
 */
#include "engine/base/text.h"

#include <gtest/gtest.h>

namespace ov {

TEST(Text, Utf8RoundTripIncludingSurrogates) {
  const std::string s = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";
  u16string u = utf8_to_u16(s);
  // Characters of 1, 2, 3 and 4 bytes: the first three take one unit each and the last a surrogate
  // pair, so 5.
  ASSERT_EQ(u.size(), 5u);
  EXPECT_EQ(u[3], 0xD83D);
  EXPECT_EQ(u16_to_utf8(u), s);
}

TEST(Text, InvalidUtf8BecomesReplacement) {
  EXPECT_EQ(utf8_to_u16("\xFF" "a"), u16string(u"\uFFFDa"));
  // A sequence cut short gives one replacement for both its bytes.
  EXPECT_EQ(utf8_to_u16("\xE6\x97"), u16string(u"\uFFFD"));
}

}  // namespace ov

namespace ov {

TEST(Text, OverlongAndSurrogateUtf8Refused) {
  // Here each byte gets its own replacement, so the overlong form never decodes to a slash.
  EXPECT_EQ(utf8_to_u16("\xC0\xAF"), u16string(u"\uFFFD\uFFFD"));
  EXPECT_EQ(utf8_to_u16("\xE0\x80\xA2"), u16string(u"\uFFFD\uFFFD\uFFFD"));
  EXPECT_EQ(utf8_to_u16("\xED\xA0\x80").substr(0, 1), u16string(u"\uFFFD"));
  EXPECT_EQ(utf8_to_u16("\xF4\x90\x80\x80").substr(0, 1), u16string(u"\uFFFD"));
}

}  // namespace ov
