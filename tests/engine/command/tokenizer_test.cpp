/*
 * Checks how a command line becomes an argument list and how that list is read for one switch.
 * Tables of inputs go through setarg, which cuts UTF-16 text at blanks and control characters.
 * Other tables go through prescan_use_registry, which takes such a list plus a starting flag and
 * returns the flag as the switches leave it.
 */
#include "engine/command/tokenizer.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

using Tokens = std::vector<u16string>;

struct TokenCase {
  u16string line;
  Tokens expected;
};

TEST(Tokenizer, SplitsQuotesAndControlCharacters) {
  // Quotes are dropped but protect spaces, so a"b c"d gives "ab cd", and a bare pair still yields
  // an empty argument. A backslash does not escape a quote.
  const TokenCase cases[] = {
      {u"", {}},
      {u" \t\r\n ", {}},
      {u"a", {u"a"}},
      {u"  e  arc.lzh   *.c ", {u"e", u"arc.lzh", u"*.c"}},
      {u"\"my dir\\\" file", {u"my dir\\", u"file"}},
      {u"a\"b c\"d", {u"ab cd"}},
      {u"a\"\"b", {u"ab"}},
      {u"\"\"", {u""}},
      {u"x \"\" y", {u"x", u"", u"y"}},
      {u"\"unterminated quote", {u"unterminated quote"}},
      // Inside quotes a control character still ends the argument.
      {u"\"a\tb\" c", {u"a", u"b c"}},
      {u"a\x01" u"b", {u"a", u"b"}},
      {u"\u65e5\u672c.lzh \u00e9", {u"\u65e5\u672c.lzh", u"\u00e9"}},
      {u"-jyo -x1r2", {u"-jyo", u"-x1r2"}},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(setarg(c.line), c.expected) << u16_to_utf8(c.line);
  }
}

TEST(Tokenizer, LineEndsAtFirstNul) {
  // The length 7 is passed because the literal would otherwise be cut at its NUL.
  const u16string line(u"a b\0c d", 7);
  EXPECT_EQ(setarg(line), (Tokens{u"a", u"b"}));
  EXPECT_EQ(setarg(u16string(u"\0abc", 4)), Tokens{});
}

TEST(Tokenizer, UseRegistryPrescan) {
  struct Case {
    Tokens tokens;
    bool before;
    bool after;
  };
  // As third character, '0' or '-' gives true and '1' or '+' gives false; another character keeps
  // the starting flag.
  const Case cases[] = {
      {{u"-+0"}, false, true},
      {{u"-+-"}, false, true},
      {{u"/+1"}, true, false},
      {{u"-++"}, true, false},
      {{u"-+"}, true, true},    // no third character
      {{u"-+"}, false, false},
      {{u"-+x"}, false, false},
      {{u"-x+1"}, true, true},  // '+' must be the second character
      {{u"++1"}, true, true},
      {{u"+1"}, true, true},
      {{u"-+1", u"e", u"-+0"}, true, true},  // the last one wins
      {{u"-+0", u"-+1"}, true, false},
      {{}, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prescan_use_registry(c.tokens, c.before), c.after)
        << u16_to_utf8(c.tokens.empty() ? u16string() : c.tokens[0]);
  }
}

}  // namespace
}  // namespace ov
