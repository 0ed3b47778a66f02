/*
 * Runs stored archive paths through the rules that decide where they may land and holds each
 * result against a table. The main table goes through resolve_stored_path and then
 * join_destination; the later tests take root stripping, the base check and the name predicates
 * one at a time. The base string can be changed on the way, so each row starts from its own copy,
 * and the join has to use the base as the step before left it.
 */
#include "engine/format/destination_rules.h"

#include <gtest/gtest.h>

#include "engine/format/path_check.h"

namespace ov {
namespace {

std::string Show(u16view s) { return u16_to_utf8(s); }

// A stored path through the whole lexical chain: root stripping, the base
// check, the stored-path walk and the join with the base directory.
struct StoredCase {
  const char16_t* stored;
  int rootMode;
  // Bit value 1 lets a/./b/../c.txt through as a/c.txt, while 4 refuses a/../b although it stays
  // inside. 16 refuses U+202E, which 1 alone lets pass, and 0 accepts even a device name.
  int bits;
  const char16_t* base;
  const char16_t* expected;  // null: refused
};

const StoredCase kStoredCases[] = {
    // Climbing out of the base.
    {u"../up.txt", 1, 1, u"C:\\out\\", nullptr},
    {u"a/../../up.txt", 1, 1, u"C:\\out\\", nullptr},
    {u"a\\..\\..\\windows\\x.dll", 1, 1, u"C:\\out\\", nullptr},
    {u"a/./b/../c.txt", 1, 1, u"C:\\out\\", u"C:/out/a/c.txt"},
    {u"a/../b", 1, 4, u"C:\\out\\", nullptr},
    {u"a/.../b", 1, 1, u"C:\\out\\", nullptr},
    {u"a/.. /b", 1, 1, u"C:\\out\\", nullptr},
    // Roots, drives and shares under the default mode: stripped to a rooted
    // path, which may not leave a base below the drive's root.
    {u"/abs.txt", 1, 1, u"C:\\out\\", nullptr},
    {u"C:/drive.txt", 1, 1, u"C:\\out\\", nullptr},
    {u"C:drive.txt", 1, 1, u"C:\\out\\", u"C:/out/drive.txt"},
    {u"//server/share/unc.txt", 1, 1, u"C:\\out\\", nullptr},
    {u"\\\\?\\C:\\x", 1, 1, u"C:\\out\\", nullptr},
    {u"/abs.txt", 1, 1, u"C:\\", u"C:/abs.txt"},
    {u"/abs.txt", 1, 3, u"C:\\", nullptr},
    {u"x/../y", 1, 1, u"\\\\srv\\sh\\d\\", u"//srv/sh/d/y"},
    {u"/y", 1, 1, u"\\\\srv\\sh\\d\\", nullptr},
    // Mode 0 makes every path relative; mode 2 keeps the root, refused while
    // any of bits 0 and 1 is set.
    {u"/abs.txt", 0, 1, u"C:\\out\\", u"C:/out/abs.txt"},
    {u"C:\\x\\y", 0, 1, u"C:\\out\\", u"C:/out/x/y"},
    {u"//srv/sh/x", 0, 1, u"C:\\out\\", u"C:/out/x"},
    {u"C:", 0, 1, u"C:\\out\\", nullptr},
    {u"C:/x", 2, 1, u"C:\\out\\", nullptr},
    {u"//s/h/x", 2, 2, u"C:\\out\\", nullptr},
    // Without check bits the path is taken as it stands.
    {u"C:/x", 2, 0, u"C:\\out\\", u"C:/x"},
    {u"../up", 1, 0, u"C:\\out\\", u"C:/up"},
    // Names the file system would take for something else.
    {u"d/nul.txt", 1, 1, u"C:\\out\\", nullptr},
    {u"COM1", 1, 1, u"C:\\out\\", nullptr},
    {u"d/CONOUT$.log", 1, 1, u"C:\\out\\", nullptr},
    {u"d/nul.txt", 1, 0, u"C:\\out\\", u"C:/out/d/nul.txt"},
    {u"x.txt:ads", 1, 1, u"C:\\out\\", nullptr},
    {u"a/b?.txt", 1, 1, u"C:\\out\\", nullptr},
    {u"a/b\x01.txt", 1, 1, u"C:\\out\\", nullptr},
    {u"readme.txt        .exe", 1, 1, u"C:\\out\\", nullptr},
    {u"a\u202Etxt.exe", 1, 16, u"C:\\out\\", nullptr},
    {u"a\u202Etxt.exe", 1, 1, u"C:\\out\\", u"C:/out/a\u202Etxt.exe"},
    // U+00FF is a letter like any other, not a separator.
    {u"a\u00FF../b\u00FF", 1, 1, u"C:\\out\\", u"C:/out/a\u00FF../b\u00FF"},
    {u"\u00FF/..\u00FF/x", 1, 1, u"C:\\out\\", u"C:/out/\u00FF/..\u00FF/x"},
    // A special-directory prefix is an ordinary folder here.
    {u"%WinDir%/x.dll", 1, 1, u"C:\\out\\", u"C:/out/%WinDir%/x.dll"},
};

TEST(DestinationRules, StoredPathsStayBelowTheBase) {
  for (const StoredCase& c : kStoredCases) {
    SCOPED_TRACE(Show(c.stored) + " mode " + std::to_string(c.rootMode) + " bits " + std::to_string(c.bits) +
                 " base " + Show(c.base));
    u16string base = c.base, path, dest;
    const bool ok = resolve_stored_path(c.stored, c.rootMode, c.bits, base, path) && !path.empty() &&
                    join_destination(base + path, base, c.bits, dest);
    if (c.expected) {
      ASSERT_TRUE(ok);
      EXPECT_EQ(Show(dest), Show(c.expected));
    } else {
      EXPECT_FALSE(ok) << "got " << Show(dest);
    }
  }
}

TEST(DestinationRules, RootsDevicesAndBaseChecks) {
  // The flag must stay down while something follows the root. For C: alone it goes up and null.bin
  // comes back in place of an empty name.
  bool empty = false;
  EXPECT_EQ(strip_root(u"C:/x/y", 1, &empty), u"/x/y");
  EXPECT_EQ(strip_root(u"C:/x/y", 0, &empty), u"x/y");
  EXPECT_EQ(strip_root(u"C:/x/y", 2, &empty), u"C:/x/y");
  EXPECT_EQ(strip_root(u"//srv/share/x", 1, &empty), u"/x");
  EXPECT_FALSE(empty);
  EXPECT_EQ(strip_root(u"C:", 1, &empty), u"null.bin");
  EXPECT_TRUE(empty);

  // Only the part before the first dot counts, in either case and without trailing spaces, so "AUX
  // .c" and nul.tar.gz are devices. COM and LPT need exactly one digit, and superscript digits
  // count: U+00B9 matches, the accent U+00B4 and COM10 do not.
  for (const char16_t* dev : {u"CON", u"con.txt", u"Nul", u"nul.tar.gz", u"AUX .c", u"prn", u"COM1", u"com9.x", u"LPT0",
                              u"COM\u00B9", u"lpt\u00B3", u"conin$", u"CONOUT$.txt", u"nul...", u"con "})
    EXPECT_TRUE(is_reserved_device_name(dev)) << Show(dev);
  for (const char16_t* name : {u"CONS", u"nul_", u"COM10", u"com", u"xnul", u"a.con", u"LPT", u"COM\u00B4", u""})
    EXPECT_FALSE(is_reserved_device_name(name)) << Show(name);

  struct BaseCase {
    const char16_t* path;
    const char16_t* base;
    int bits;
    bool answered;
    bool usable;
    // base_check cuts the base to what the path still needs: a rooted path keeps the drive or
    // share, a path with its own root empties it, a relative one leaves it alone. Bit value 1
    // gives way when answered is true; bit value 2 refuses regardless and leaves the base as it
    // was.
    const char16_t* baseAfter;
  } cases[] = {
      {u"/x", u"C:\\out\\", 1, false, false, u"C:"},
      {u"/x", u"C:\\out\\", 1, true, true, u"C:"},
      {u"/x", u"C:\\", 1, false, true, u"C:"},
      {u"/x", u"C:\\out\\", 2, true, false, u"C:\\out\\"},
      {u"/x", u"\\\\srv\\sh\\d\\", 1, false, false, u"\\\\srv\\sh"},
      {u"/x", u"", 1, false, true, u""},
      {u"//s/h/x", u"C:\\out\\", 1, false, false, u""},
      {u"//s/h/x", u"C:\\out\\", 0, false, true, u""},
      {u"C:/x", u"C:\\out\\", 1, false, false, u""},
      {u"C:/x", u"C:\\out\\", 1, true, true, u""},
      {u"x/y", u"C:\\out\\", 3, false, true, u"C:\\out\\"},
  };
  for (const auto& c : cases) {
    u16string base = c.base;
    EXPECT_EQ(base_check(c.path, base, c.bits, c.answered), c.usable) << Show(c.path) << " " << Show(c.base);
    EXPECT_EQ(base, c.baseAfter) << Show(c.path) << " " << Show(c.base);
  }
  EXPECT_TRUE(is_bare_root(u"C:\\"));
  EXPECT_TRUE(is_bare_root(u"\\\\srv\\share\\"));
  EXPECT_FALSE(is_bare_root(u"C:\\out\\"));
  EXPECT_FALSE(is_bare_root(u"\\\\srv\\share\\d"));
  EXPECT_FALSE(is_bare_root(u"\\\\srv\\"));
}

TEST(DestinationRules, NameForms) {
  // Spaces vanish, the last dot alone marks the extension and earlier dots become underscores; the
  // parts are cut to 8 and 3 characters.
  EXPECT_EQ(short_component(u"long name.text"), u"longname.tex");
  EXPECT_EQ(short_component(u"a.b.c"), u"a_b.c");
  EXPECT_EQ(short_component(u"abcdefghij"), u"abcdefgh");
  for (const char16_t* p : {u"a/run.EXE", u"x.vbs", u"d\\s.Js", u"p.pl"}) EXPECT_TRUE(is_executable_name(p)) << Show(p);
  for (const char16_t* p : {u"exe", u"a.exe/b", u"a.exe.txt", u"a.plx"}) EXPECT_FALSE(is_executable_name(p)) << Show(p);
  // The length covers both percent signs but not the separator, which must follow: %windir% gives
  // 8, and without a separator the result is 0.
  EXPECT_EQ(special_directory_prefix(u"%windir%/x"), 8u);
  EXPECT_EQ(special_directory_prefix(u"%Search%\\a.dll"), 8u);
  EXPECT_EQ(special_directory_prefix(u"%WinDir%"), 0u);
  EXPECT_EQ(special_directory_prefix(u"%WinDirX/x"), 0u);
  EXPECT_EQ(path_root_length(u"C:/x"), 3u);
  EXPECT_EQ(path_root_length(u"//s/h/x"), 6u);
  EXPECT_EQ(path_root_length(u"/x"), 1u);
  EXPECT_EQ(path_root_length(u"x/y"), 0u);
}

TEST(DestinationRules, WalkedStoredPathIsStable) {
  // Walking a walked path must change nothing, or a path stored after one pass would mean
  // something else when walked again.
  for (const char16_t* p : {u"./a//b/./c/../d/", u"a\\b\\..\\c", u"x/\u00FF/../y"}) {
    u16string once, twice;
    ASSERT_TRUE(walk_stored_path(p, kPathCheckBase, once)) << Show(p);
    ASSERT_TRUE(walk_stored_path(once, kPathCheckBase, twice)) << Show(p);
    EXPECT_EQ(once, twice);
  }
}

}  // namespace
}  // namespace ov
