/*
 * Checks pattern matching, the pattern list built on it, and the resolving of base directories.
 * Matching is covered by a table of pattern, subject, mode and flags, where the result tells how a
 * subject was selected and not just whether. List tests register patterns with initpat and regpat,
 * then query with match_list, which also hands back the chosen node and leaves its base directory
 * in the list. Base directory tests resolve names against a fake host, so the results do not
 * depend on the machine's real current directories. Upper-casing goes through process-wide hooks,
 * which the test that changes them has to put back.
 */
#include "engine/format/patterns.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/base/system_hooks.h"
#include "engine/base/engine_options.h"
#include "engine/base/error_codes.h"

namespace ov {
namespace {

// -p / -p1 / -p2 / -r / -r1 / -r2 as matching sees them.
constexpr MatchMode kDefault{false, 0};
constexpr MatchMode kP{true, 0};
// The second value is the recursion level: 0 stays in the named directory, 1 jumps to the file
// name part, 2 descends below a named directory.
constexpr MatchMode kP2{true, 2};
constexpr MatchMode kR1{false, 1};
constexpr MatchMode kR2{false, 2};

struct MatchCase {
  const char* pattern;  // UTF-8
  const char* subject;
  MatchMode mode;
  // In the table, 1 keeps level 2 from descending, and 2 asks for the whole path even in default
  // mode, though "*.*" still selects everything.
  unsigned flags;
  // 0 is no match, 1 a match by the name part or by the all-members pattern, and 2 a match of the
  // whole path.
  int expected;
};

// The header's directory length: the subject up to its last separator.
size_t dir_len(u16view s) {
  // Both separators count, and the separator itself is included: "docs/a.txt" gives 5, the index
  // of "a". A subject without one gives 0.
  size_t k = s.find_last_of(u"/\\");
  return k == u16view::npos ? 0 : k + 1;
}

const MatchCase kMatchCases[] = {
    // Name part against whole path.
    {"*.txt", "docs/readme.txt", kDefault, 0, 1},
    {"*.txt", "docs/readme.txt", kP, 0, 0},
    {"*.txt", "readme.txt", kP, 0, 2},
    {"*.txt", "readme.doc", kDefault, 0, 0},
    {"README.TXT", "docs/readme.txt", kDefault, 0, 1},
    // The all-members pattern.
    {"*.*", "docs/readme", kDefault, 0, 1},
    {"*.*", "docs/a.txt", kDefault, 2, 1},
    {"*.*", "docs/a.txt", kP, 0, 0},
    {"*.*", "a.txt", kP, 0, 2},
    {"*.*", "readme", kP, 0, 2},
    {"*.*", "a.b.c", kP, 0, 2},
    {"*.*", "docs/sub/a.txt", kP2, 0, 2},
    {"*.*", "docs", kP2, 0, 2},
    // A directory prefix in the pattern.
    {"DOCS/*.TXT", "docs/a.txt", kDefault, 0, 2},
    {"DOCS/*.TXT", "docs/sub/a.txt", kDefault, 0, 0},
    {"DOCS/*.TXT", "docs/sub/a.txt", kR1, 0, 2},
    {"DOCS/*.TXT", "docs/a.txt", kR1, 0, 2},
    {"DOCS/*.TXT", "docsx/a.txt", kR1, 0, 2},
    {"DOCS/*.TXT", "docs/a.doc", kR1, 0, 0},
    {"docs/*", "docsx/a.txt", kR1, 0, 0},
    {"docs\\a.txt", "docs/a.txt", kDefault, 0, 2},
    {"docs/a.txt", "DOCS\\A.TXT", kDefault, 0, 2},
    // Descending into named directories.
    {"docs", "docs/sub/a.txt", kR2, 0, 2},
    {"docs", "docs", kR2, 0, 2},
    {"docs", "docsx/a.txt", kR2, 0, 0},
    {"docs", "docs/sub/a.txt", kR2, 1, 0},
    {"docs", "docs/sub/a.txt", kDefault, 0, 0},
    {"docs/*", "docs/sub/a.txt", kR2, 0, 2},
    {"docs/*", "docs/a.txt", kR2, 0, 2},
    {"docs/*", "docs", kR2, 0, 2},
    {"docs/*", "docs/sub/a.txt", kDefault, 0, 0},
    {"docs/*", "docs/a.txt", kDefault, 0, 2},
    // A directory member is not selected by its own name and "/*".
    {"docs/*", "docs", kDefault, 0, 0},
    {"docs/*.*", "docs", kDefault, 0, 0},
    {"docs/*.*", "docs", kP2, 0, 2},
    // Trailing dot and ".*".
    {"readme.", "readme", kDefault, 0, 1},
    {"readme.", "readme.txt", kDefault, 0, 0},
    {"readme.*", "readme", kDefault, 0, 1},
    {"readme.*", "readme.txt", kDefault, 0, 1},
    {"readme.*", "readmex", kDefault, 0, 0},
    {"*.", "readme", kDefault, 0, 1},
    {"*.", "a.b", kDefault, 0, 0},
    // Blanks and quotes.
    {"my file.txt", "dir/my file.txt", kDefault, 0, 1},
    {"\"my file.txt\"", "my file.txt", kDefault, 0, 1},
    {"my*.txt", "my file.txt", kDefault, 0, 1},
    // '?' takes one character, also a separator, never the end.
    {"a?", "a", kDefault, 0, 0},
    {"a?", "ab", kDefault, 0, 1},
    {"a?c", "a/c", kP, 0, 2},
    {"a?c", "a/c", kDefault, 0, 0},
    // '*' stays inside one component.
    {"a*c.txt", "abbc.txt", kDefault, 0, 1},
    {"a*c", "ab/c", kP, 0, 0},
    {"*b*", "aabcc", kDefault, 0, 1},
    {"*?", "a", kDefault, 0, 1},
    {"**", "abc", kDefault, 0, 1},
    {"*x*y*z", "axbyczz", kDefault, 0, 1},
    {"*x*y*z", "axbycz.", kDefault, 0, 0},
    {"*", "docs/a", kP, 0, 0},
    {"*", "docs/a", kDefault, 0, 1},
    // ".." is one unit; "." components vanish.
    {"?", "..", kDefault, 0, 0},
    {".?", "..", kDefault, 0, 0},
    {"..", "..", kDefault, 0, 1},
    {"*", "..", kDefault, 0, 1},
    {"a/b", "a/./b", kDefault, 0, 2},
    {"./a.txt", "a.txt", kDefault, 0, 2},
    {"a/./b", "a/b", kDefault, 0, 2},
    // Flags.
    {"*.txt", "docs/a.txt", kDefault, 2, 0},
    {"*.txt", "a.txt", kDefault, 2, 2},
    {"docs", "docs/a", kR2, 1, 0},
    // Nothing to match.
    {"", "a", kDefault, 0, 0},
    {"a", "", kDefault, 0, 0},
    {"\"\"", "a", kDefault, 0, 0},
};

TEST(Patterns, MatchTable) {
  for (const MatchCase& c : kMatchCases) {
    u16string s = utf8_to_u16(c.subject);
    // The trace names the row by its inputs, as the rows carry no name of their own.
    SCOPED_TRACE(std::string("pattern ") + c.pattern + " subject " + c.subject + " p" +
                 std::to_string(c.mode.bMatchFullPath) + " r" + std::to_string(c.mode.nRecurse) +
                 " flags " + std::to_string(c.flags));
    EXPECT_EQ(match_pattern(s, utf8_to_u16(c.pattern), c.flags, c.mode, dir_len(s)), c.expected);
  }
}

TEST(Patterns, OptionsCarryTheMatchMode) {
  EngineOptions o;
  o.bMatchFullPath = true;
  o.nRecurse = 2;
  MatchMode m = match_mode(o);
  EXPECT_TRUE(m.bMatchFullPath);
  EXPECT_EQ(m.nRecurse, 2);
}

TEST(Patterns, RecurseOneJumpsToTheHeadersFileNamePart) {
  // The directory length counts in the stored text, quotes included.
  u16string s = u"d\"x/a.txt";
  // Four units, d, the quote, x and the separator, stand before "a.txt", so 4 lands on "a".
  // Counted after the quote is dropped, the same 4 would land on the dot and the match would fail.
  EXPECT_EQ(match_pattern(s, u"d/a.txt", 0, kR1, 4), 2);
  // Without a directory part the last separator takes one character.
  EXPECT_EQ(match_pattern(u"docs_a.txt", u"docs/a.txt", 0, kR1, 0), 2);
  // With length 0 the separator takes the "." of the subject, which leaves "txt" to be matched by
  // "*.txt", and no dot remains for it.
  EXPECT_EQ(match_pattern(u"docs.txt", u"docs/*.txt", 0, kR1, 0), 0);
  // A directory length beyond the subject cannot run past its end.
  EXPECT_EQ(match_pattern(u"docs/a", u"docs/a", 0, kR1, 400), 0);
}

TEST(Patterns, TextsAreCutAtControlsAndRefusedBeyondTheLimit) {
  EXPECT_EQ(match_pattern(u"a.txt\x01junk", u"a.txt", 0, kDefault, 0), 1);
  EXPECT_EQ(match_pattern(u"a.txt", u"a.txt\tjunk", 0, kDefault, 0), 1);
  // The cut at the first character leaves an empty subject, which not even "*" selects. The
  // literal is in two pieces because a hex escape would otherwise swallow "abc" as further digits.
  EXPECT_EQ(match_pattern(u"\x01" u"abc", u"*", 0, kDefault, 0), 0);

  // The limit is inclusive: a text of exactly kMaxMatchText characters still matches, and one more
  // is refused on either side.
  const u16string fits(kMaxMatchText, u'a');
  const u16string over(kMaxMatchText + 1, u'a');
  EXPECT_EQ(match_pattern(fits, fits, 0, kDefault, 0), 1);
  EXPECT_EQ(match_pattern(over, over, 0, kDefault, 0), 0);
  // The subject is refused for its length before the short pattern gets a say; a cut-off subject
  // would have matched "a*".
  EXPECT_EQ(match_pattern(over, u"a*", 0, kDefault, 0), 0);
  EXPECT_EQ(match_pattern(fits, over, 0, kDefault, 0), 0);
  // Quotes do not count against the limit; the all-members pattern still
  // selects a member whose path is too long.
  EXPECT_EQ(match_pattern(fits, u"\"" + fits + u"\"", 0, kDefault, 0), 1);
  EXPECT_EQ(match_pattern(over, u"*.*", 0, kDefault, 0), 1);
}

TEST(Patterns, ManyStarsStayFast) {
  // Exponential without remembering failed positions.
  u16string subject(kMaxMatchText, u'a');
  u16string pattern;
  // Each "*a" can stop at any of the remaining letters, so plain backtracking would try a huge
  // number of splits before finding that no "b" follows. There is no time check here; a lost
  // shortcut shows as a test that does not finish.
  for (int i = 0; i < 40; ++i) pattern += u"*a";
  pattern += u"*b";
  EXPECT_EQ(match_pattern(subject, pattern, 0, kDefault, 0), 0);
  // One "b" at the very end makes the same pattern succeed, so the quick answer above is not just
  // an early refusal.
  subject.back() = u'b';
  EXPECT_EQ(match_pattern(subject, pattern, 0, kDefault, 0), 1);
}

TEST(Patterns, UpperCasingComesFromTheSystemHooks) {
  // The hooks are shared by the whole process, so the old set is kept and installed again below.
  // The checks are EXPECT, not ASSERT, so that a failure does not leave the test before that.
  SystemHooks saved = system_hooks();
  SystemHooks h = saved;
  // Maps e-acute to plain "E", which the saved hooks do not do, so the same match flips from 1 to
  // 0 once they are back.
  h.upper = [](char16_t c) -> char16_t { return c == u'\u00E9' ? u'E' : (c >= u'a' && c <= u'z' ? c - 32 : c); };
  install_system_hooks(h);
  EXPECT_EQ(match_pattern(u"caf\u00E9", u"CAFE", 0, kDefault, 0), 1);
  install_system_hooks(saved);
  EXPECT_EQ(match_pattern(u"caf\u00E9", u"CAFE", 0, kDefault, 0), 0);
}

// List handling.

TEST(PatternList, RegistrationKeepsOrderAndSharesBaseDirectories) {
  SearchNameList list;
  initpat(list);
  BaseDir base = std::make_shared<const u16string>(u"C:\\out\\");
  ASSERT_EQ(regpat(list, u"docs\\sub\\*.txt", base), ERR_NONE);
  // U+FFFF counts as a separator and is stored as "/", just as a backslash is.
  ASSERT_EQ(regpat(list, u"a\uFFFFb", base), ERR_NONE);
  ASSERT_EQ(regpat(list, u"D:name", nullptr), ERR_NONE);
  ASSERT_EQ(list.nodes.size(), 3u);
  EXPECT_EQ(list.nOpenPatterns, 3);
  EXPECT_EQ(list.nodes[0].wszPattern, u"docs/sub/*.txt");
  EXPECT_EQ(list.nodes[0].pwszNamePart(), u"*.txt");
  EXPECT_TRUE(list.nodes[0].bWildcard);
  EXPECT_EQ(list.nodes[1].wszPattern, u"a/b");
  EXPECT_FALSE(list.nodes[1].bWildcard);
  // The drive's colon ends the prefix as a separator would, so "D:name" has the name part "name".
  EXPECT_EQ(list.nodes[2].pwszNamePart(), u"name");
  // Compares the pointers, not the texts: the nodes share one string instead of holding copies.
  EXPECT_EQ(list.nodes[0].pwszBaseDir.get(), list.nodes[1].pwszBaseDir.get());
  EXPECT_EQ(list.nodes[2].pwszBaseDir, nullptr);
  // A weak pointer does not keep the string alive. After base.reset() the nodes are the remaining
  // owners, so it expires only if freepat really lets them go.
  std::weak_ptr<const u16string> watch = base;
  base.reset();
  freepat(list);
  EXPECT_TRUE(list.nodes.empty());
  EXPECT_EQ(list.nOpenPatterns, 0);
  EXPECT_TRUE(watch.expired());
}

TEST(PatternList, FirstMatchWinsAndGivesItsBaseDirectory) {
  SearchNameList list;
  initpat(list);
  BaseDir a = std::make_shared<const u16string>(u"C:\\a\\");
  BaseDir b = std::make_shared<const u16string>(u"C:\\b\\");
  regpat(list, u"*.txt", a);
  regpat(list, u"docs/*", b);
  SearchName* hit = nullptr;
  // "docs/x.txt" fits both patterns, so registration order decides. The 5 is the length of
  // "docs/", as dir_len would give it.
  ASSERT_TRUE(match_list(list, u"docs/x.txt", kDefault, 5, nullptr, &hit));
  EXPECT_EQ(hit, &list.nodes[0]);
  EXPECT_EQ(list.memberBaseDir, a);
  ASSERT_TRUE(match_list(list, u"docs/x.doc", kDefault, 5, nullptr, &hit));
  EXPECT_EQ(hit, &list.nodes[1]);
  EXPECT_EQ(list.memberBaseDir, b);
  // A miss has to clear the hit and the base directory; otherwise this member would inherit those
  // of "docs/x.doc" from the call before.
  EXPECT_FALSE(match_list(list, u"other/x.doc", kDefault, 6, nullptr, &hit));
  EXPECT_EQ(hit, nullptr);
  EXPECT_EQ(list.memberBaseDir, nullptr);
}

TEST(PatternList, PlainWholePathPatternIsConsumedOnce) {
  SearchNameList list;
  initpat(list);
  regpat(list, u"docs/a.txt", nullptr);
  // The caller keeps its own count of open patterns, and match_list lowers it through the pointer
  // as patterns are used up.
  int open = list.nOpenPatterns;
  // The pattern has no wildcard and matches the whole path, so no other path is left for it: it is
  // marked done and the count goes from 1 to 0.
  ASSERT_TRUE(match_list(list, u"docs/a.txt", kDefault, 5, &open));
  EXPECT_TRUE(list.nodes[0].bDone);
  EXPECT_EQ(open, 0);
  // A done pattern is passed over, and the count must not drop below 0 by counting it twice.
  EXPECT_FALSE(match_list(list, u"docs/a.txt", kDefault, 5, &open));
  EXPECT_EQ(open, 0);
  EXPECT_EQ(reset_done_flags(list), 1);
  EXPECT_FALSE(list.nodes[0].bDone);
  // Without a count (a command) nothing is consumed.
  ASSERT_TRUE(match_list(list, u"docs/a.txt", kDefault, 5));
  EXPECT_FALSE(list.nodes[0].bDone);
}

TEST(PatternList, NamePartAndWildcardPatternsAreNeverConsumed) {
  SearchNameList list;
  initpat(list);
  regpat(list, u"a.txt", nullptr);
  regpat(list, u"docs/*.txt", nullptr);
  int open = list.nOpenPatterns;
  for (const char16_t* s : {u"a.txt", u"x/a.txt", u"y/z/a.txt", u"docs/b.txt"})
    EXPECT_TRUE(match_list(list, s, kDefault, dir_len(s), &open)) << u16_to_utf8(s);
  EXPECT_EQ(open, 2);
  EXPECT_FALSE(list.nodes[0].bDone);
  EXPECT_FALSE(list.nodes[1].bDone);
}

TEST(PatternList, CountsPatternsThatSelectedNothing) {
  SearchNameList list;
  initpat(list);
  regpat(list, u"a", nullptr);
  regpat(list, u"b", nullptr);
  regpat(list, u"c", nullptr);
  EXPECT_EQ(count_unused_patterns(list), 3);
  SearchName* hit = nullptr;
  ASSERT_TRUE(match_list(list, u"b", kDefault, 0, nullptr, &hit));
  // The mark is set here by hand on the node that match_list returned, which takes the unused
  // count from 3 to 2.
  hit->bUsed = true;
  EXPECT_EQ(count_unused_patterns(list), 2);
}

// Base directories.

struct FakeHost : DirectoryHost {
  u16string cwd = u"C:\\work";
  std::map<char16_t, u16string> drives{{u'D', u"D:\\data"}};
  // Lets a test tell whether a name caused a question about a drive.
  int driveCalls = 0;

  u16string current_directory() override { return cwd; }
  bool current_directory_of(u16view dir, u16string& out) override {
    ++driveCalls;
    // Clearing bit 0x20 turns an ASCII small letter into its capital, so "d:" finds the entry for
    // D.
    auto it = drives.find(static_cast<char16_t>(dir[0] & ~0x20));
    if (it == drives.end()) return false;
    out = it->second;
    // What follows the two characters of the drive, so "D:" alone leaves nothing and yields the
    // drive's directory as stored.
    u16view rest = dir.substr(2);
    // Joins the rest and drops separators at the end: "D:sub\" becomes "D:\data\sub", leaving the
    // final backslash to the caller.
    if (!rest.empty()) {
      out += u'\\';
      out.append(rest);
      while (!out.empty() && (out.back() == u'\\' || out.back() == u'/')) out.pop_back();
    }
    return true;
  }
};

struct BaseCase {
  const char* dir;
  // In the table, bit 4 refuses "..", bit 1 a long run of blanks, and bit 16 the right-to-left
  // override U+202E; with 0 the blanks pass.
  int bits;
  const char* expected;  // null: 0x8049
};

// Results use backslashes and end in one, and "." components vanish. ".." may climb to the root
// but not above it: from C:\work one step gives "C:\" and a second is refused, and a share cannot
// be left either. A colon is accepted only behind a drive letter. The literals are split after
// \xAE because the "d" of "dir" would be read as another hex digit.
const BaseCase kBaseCases[] = {
    {"", 1, "C:\\work\\"},
    {".\\", 1, "C:\\work\\"},
    {"./", 1, "C:\\work\\"},
    {"sub\\x\\", 1, "C:\\work\\sub\\x\\"},
    {"sub/./y/", 1, "C:\\work\\sub\\y\\"},
    {"..\\", 1, "C:\\"},
    {"..\\..\\", 1, nullptr},
    {"..\\", 4, nullptr},
    {"...\\", 1, nullptr},
    {"...", 0, nullptr},
    {"a:b\\", 0, nullptr},
    {"foo:bar\\", 0, nullptr},
    {"1:\\", 0, nullptr},
    {"D:", 1, "D:\\data\\"},
    {"d:", 1, "D:\\data\\"},
    {"D:sub\\", 1, "D:\\data\\sub\\"},
    {"E:", 1, nullptr},
    {"C:\\out\\", 1, "C:\\out\\"},
    {"C:/out", 1, "C:\\out\\"},
    {"C:\\", 1, "C:\\"},
    {"C:\\..\\", 0, nullptr},
    {"C:\\a:b\\", 0, nullptr},
    {"\\abs\\", 1, "\\abs\\"},
    {"\\\\srv\\share\\x\\", 1, "\\\\srv\\share\\x\\"},
    {"\\\\srv\\share\\..\\", 0, nullptr},
    {"\\\\srv\\", 0, nullptr},
    {"spaced        dir\\", 1, nullptr},
    {"spaced        dir\\", 0, "C:\\work\\spaced        dir\\"},
    {"rtl\xE2\x80\xAE" "dir\\", 1, "C:\\work\\rtl\xE2\x80\xAE" "dir\\"},
    {"rtl\xE2\x80\xAE" "dir\\", 16, nullptr},
};

TEST(BaseDirectory, ResolvesAndChecksLikeTheCommandLineGivesThem) {
  for (const BaseCase& c : kBaseCases) {
    // A fresh host and an empty result per row, so no row sees what an earlier one left.
    FakeHost host;
    BaseDir out;
    SCOPED_TRACE(std::string(c.dir) + " bits " + std::to_string(c.bits));
    uint32_t r = regbdir(utf8_to_u16(c.dir), host, c.bits, out);
    if (c.expected) {
      ASSERT_EQ(r, ERR_NONE);
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(u16_to_utf8(*out), c.expected);
    } else {
      EXPECT_EQ(r, ERR_INVALID_PATH);
      // A refused name must not leave a directory behind that a caller could go on to use.
      EXPECT_EQ(out, nullptr);
    }
  }
}

TEST(BaseDirectory, DriveIsAskedOnlyForDriveRelativeNames) {
  FakeHost host;
  BaseDir out;
  // The results do not matter here, just the counter: absolute, relative and empty names must not
  // ask about a drive.
  regbdir(u"C:\\x\\", host, 1, out);
  regbdir(u"x\\", host, 1, out);
  regbdir(u"", host, 1, out);
  EXPECT_EQ(host.driveCalls, 0);
  regbdir(u"D:", host, 1, out);
  EXPECT_EQ(host.driveCalls, 1);
}

TEST(BaseDirectory, CurrentDirectoryShapes) {
  FakeHost host;
  BaseDir out;
  host.cwd = u"C:\\";
  // A root already ends in its separator, so joining must not produce "C:\\sub\" with a doubled
  // one.
  ASSERT_EQ(regbdir(u"sub\\", host, 1, out), ERR_NONE);
  EXPECT_EQ(*out, u"C:\\sub\\");
  ASSERT_EQ(regbdir(u"", host, 1, out), ERR_NONE);
  EXPECT_EQ(*out, u"C:\\");
  EXPECT_EQ(regbdir(u"..\\", host, 1, out), ERR_INVALID_PATH);
  host.cwd = u"\\\\srv\\share\\dir";
  ASSERT_EQ(regbdir(u"x\\", host, 1, out), ERR_NONE);
  EXPECT_EQ(*out, u"\\\\srv\\share\\dir\\x\\");
  // An empty text stands for a current directory that could not be had; relative names then have
  // nothing to build on and fail.
  host.cwd.clear();
  EXPECT_EQ(regbdir(u"", host, 1, out), ERR_INVALID_PATH);
  EXPECT_EQ(regbdir(u"x\\", host, 1, out), ERR_INVALID_PATH);
}

TEST(BaseDirectory, LongestDirectoryIs512Characters) {
  FakeHost host;
  BaseDir out;
  // "C:\" + name + "\" = 512.
  u16string dir = u"C:\\" + u16string(kMaxBaseDir - 4, u'n') + u"\\";
  // The limit counts the final backslash: 3 + 508 + 1 = 512.
  ASSERT_EQ(regbdir(dir, host, 1, out), ERR_NONE);
  EXPECT_EQ(out->size(), kMaxBaseDir);
  // Index 3 is just behind "C:\", so the name grows to 509 characters and the whole to 513.
  dir.insert(3, u"n");
  EXPECT_EQ(regbdir(dir, host, 1, out), ERR_INVALID_PATH);
}

}  // namespace
}  // namespace ov
