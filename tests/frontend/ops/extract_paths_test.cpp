// Target directories, archive-named directories and member paths.
#include "frontend/ops/extract_paths.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

// Feeds target directories, archive names and stored member paths to the path rules and compares
// the exact text or flags that come back. Tables hold the cases where one rule has many inputs,
// and N turns a case's wide text into a trace label by cutting each character to a char, so only
// ASCII input reads correctly there. The groups do not depend on each other or on any order.
std::string N(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The check value is a set of bits. In the second case "." is dropped and ".." takes b away, which
// gives C:\a\c\, while C:\a\..\..\b has only one folder to take away and fails. A closing
// backslash is kept where given and not added where missing.
TEST(ExtractPaths, TargetDirectoriesAreNormalisedOrRefused) {
  struct Case {
    const wchar_t* in;
    int32_t check;
    const wchar_t* out;  // null: invalid
  } cases[] = {
      {L"C:\\out\\", 1, L"C:\\out\\"},
      {L"C:\\a\\.\\b\\..\\c\\", 1, L"C:\\a\\c\\"},
      {L"\\\\srv\\share\\x", 1, L"\\\\srv\\share\\x"},
      {L"/top/./sub", 1, L"\\top\\sub"},
      {L"C:\\a\\..\\..\\b", 0, nullptr},  // climbs above the start
      {L"..\\b", 1, nullptr},             // ".." first with bit 0x01
      {L"..\\b", 0, nullptr},             // nothing to remove
      {L"C:\\a\\..\\b", 4, nullptr},      // ".." anywhere with bit 0x04
      {L"C:\\a\\...\\b", 0, nullptr},
      {L"C:\\a\\b:c\\", 0, nullptr},          // a stream or a second drive
      {L"C:\\a\\b\x01junk", 1, L"C:\\a\\b"},  // ends at the control character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.in));
    std::wstring out;
    const bool ok = NormalizeTargetDirectory(c.in, c.check, &out);
    EXPECT_EQ(ok, c.out != nullptr);
    // The output is compared only after a success, as a refused path promises no text.
    if (c.out && ok) EXPECT_EQ(out, c.out);
  }
}

TEST(ExtractPaths, MemberPathFlagsAndTheWarning) {
  EXPECT_EQ(MemberPathFlags(L"dir/a.txt", 1), 0);
  EXPECT_EQ(MemberPathFlags(L"../a.txt", 1), kPathInvalid);
  // Going down once and up twice ends above the start, so the path is invalid even with no check
  // bits set.
  EXPECT_EQ(MemberPathFlags(L"dir/../../a.txt", 0), kPathInvalid);
  EXPECT_EQ(MemberPathFlags(L"/etc/passwd", 1), kPathAbsolute);
  EXPECT_EQ(MemberPathFlags(L"C:\\boot.ini", 1), kPathAbsolute);
  EXPECT_EQ(MemberPathFlags(L"a\x02.txt", 1), kPathInvalid);

  EXPECT_TRUE(InvalidPathWarningDue(kPathInvalid, 1, true));
  EXPECT_TRUE(InvalidPathWarningDue(kPathAbsolute, 1, false));
  // The last argument excuses an absolute path but not an invalid one, and a zero in the second
  // turns the warning off for both.
  EXPECT_FALSE(InvalidPathWarningDue(kPathAbsolute, 1, true));
  EXPECT_FALSE(InvalidPathWarningDue(kPathInvalid, 0, false));
  EXPECT_TRUE(IsRootDirectory(L"C:\\"));
  EXPECT_TRUE(IsRootDirectory(L"\\\\srv\\share\\"));
  EXPECT_FALSE(IsRootDirectory(L"C:\\out\\"));
}

TEST(ExtractPaths, ArchiveNamedDirectory) {
  // Only the last extension is cut. A blank left at the end becomes an underscore, since Windows
  // drops trailing blanks from directory names, and a name that is all extension is kept whole so
  // that it does not end up empty.
  EXPECT_EQ(ArchiveDirectoryName(L"C:\\x\\data.tar.gz"), L"data.tar");
  EXPECT_EQ(ArchiveDirectoryName(L"C:\\x\\report .lzh"), L"report _");
  EXPECT_EQ(ArchiveDirectoryName(L"Z:\\noext"), L"noext");
  EXPECT_EQ(ArchiveDirectoryName(L"Z:\\.lzh"), L".lzh");

  EXPECT_FALSE(ArchiveDirectoryWanted(0, true, 5));
  EXPECT_TRUE(ArchiveDirectoryWanted(kArcDirCreate, false, 1));
  // The simple tree check: one top-level folder needs no extra directory.
  EXPECT_FALSE(ArchiveDirectoryWanted(kArcDirCreate | kArcDirSimpleTree, false, 5));
  EXPECT_TRUE(ArchiveDirectoryWanted(kArcDirCreate | kArcDirSimpleTree, true, 5));
  EXPECT_FALSE(ArchiveDirectoryWanted(kArcDirCreate | kArcDirSimpleTree, true, 1));

  EXPECT_TRUE(ArchiveDirectoryNumbered(kArcDirPlural, false));
  // With the if-new bit, numbering depends on the last argument; without it, the plural bit alone
  // is enough.
  EXPECT_FALSE(ArchiveDirectoryNumbered(kArcDirPlural | kArcDirIfNew, false));
  EXPECT_TRUE(ArchiveDirectoryNumbered(kArcDirPlural | kArcDirIfNew, true));

  // The entry for the folder itself and everything below it count as one top level, but a file
  // beside the folder makes two.
  EXPECT_FALSE(MultipleTopLevels({L"top/", L"top/a.txt", L"top/sub/b.txt"}));
  EXPECT_TRUE(MultipleTopLevels({L"top/a.txt", L"b.txt"}));
  EXPECT_TRUE(MultipleTopLevels({L"one/a.txt", L"two/b.txt"}));
}

// A drive or a server and share are cut off and reported as absolute; the relative flag also
// removes the slash that remains, so C:\win\a.dll gives /win/a.dll or win/a.dll. Where nothing is
// left, as with "C:", the name null.bin stands in.
TEST(ExtractPaths, MemberCheckStripsPrefixesAndChangesBadParts) {
  struct Case {
    const wchar_t* stored;
    bool relative;
    const wchar_t* path;
    bool absolute;
  } cases[] = {
      {L"dir\\a.txt", false, L"dir/a.txt", false},   {L"C:\\win\\a.dll", false, L"/win/a.dll", true},
      {L"C:\\win\\a.dll", true, L"win/a.dll", true}, {L"\\\\srv\\share\\x.txt", false, L"x.txt", true},
      {L"/etc/passwd", true, L"etc/passwd", true},   {L"C:", false, L"null.bin", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.stored));
    const CheckedPath p = StripMemberPrefix(c.stored, c.relative);
    EXPECT_EQ(p.path, c.path);
    EXPECT_EQ(p.absolute, c.absolute);
  }
  // Bad parts are dropped whole, not repaired: both "..", the "." and "a:b" go, and x and y.txt
  // are joined again.
  EXPECT_EQ(ChangedMemberPath(L"../../x/./a:b/y.txt"), L"x/y.txt");
  EXPECT_EQ(ChangedMemberPath(L".."), L"null.bin");
}

}  // namespace
}  // namespace orvel
