/*
 * Runs check_path over a table and over built strings, and compares both its verdict and its
 * normalised output with expected values. Table paths are UTF-8, converted on the way in and back
 * on the way out, and as C strings they cannot carry a NUL; that case and the invisible characters
 * are built directly in UTF-16. The last test feeds accepted output back in to show that a second
 * pass changes nothing.
 */
#include "engine/format/path_check.h"

#include <gtest/gtest.h>

namespace ov {
namespace {

// A row ties form and bits to the outcome, because the same text passes under one combination and
// fails under another: "a/../../b" is refused with bits 1 but gives "../b" with bits 0.
struct WalkCase {
  const char* path;  // UTF-8
  PathForm form;
  int bits;
  const char* expected;  // null: refused
};

constexpr PathForm kStored = PathForm::StoredPath;
constexpr PathForm kFull = PathForm::FullPath;

// Several rows sit on both sides of a limit. Eight spaces before ".exe" are refused under bit 1,
// seven pass, and eight pass again with bits 0. Accepted stored paths come out with "/" and full
// paths with "\", whichever separator came in.
const WalkCase kWalkCases[] = {
    // Stored paths: ".." and the base check.
    {"a/../b", kStored, 1, "b"},
    {"a/../../b", kStored, 1, nullptr},
    {"../b", kStored, 1, nullptr},
    {"a/../../b", kStored, 0, "../b"},
    {"../../b", kStored, 0, "../../b"},
    {"a/../b", kStored, 4, nullptr},
    {"a/../b", kStored, 5, nullptr},
    // Leading separator.
    {"/etc/x", kStored, 1, "/etc/x"},
    {"/etc/x", kStored, 2, nullptr},
    {"\\etc\\x", kStored, 3, nullptr},
    // Prefixes and ':' are never part of a stored path.
    {"C:/x", kStored, 1, nullptr},
    {"C:x", kStored, 0, nullptr},
    {"//srv/share/x", kStored, 0, nullptr},
    {"\\\\srv\\share\\x", kStored, 1, nullptr},
    {"dir/a:b", kStored, 1, nullptr},
    {"dir/a::$DATA", kStored, 0, nullptr},
    // Dot and space components.
    {"a/.../b", kStored, 1, nullptr},
    {"a/..../b", kStored, 0, nullptr},
    {"a/.. /b", kStored, 0, nullptr},
    {"a/. ./b", kStored, 0, nullptr},
    {"a/ /b", kStored, 0, nullptr},
    {"a/...", kStored, 0, nullptr},
    {"a/..b/c..", kStored, 1, "a/..b/c.."},
    {"a/.hidden/b.", kStored, 1, "a/.hidden/b."},
    // Normalisation.
    {"./a//b/", kStored, 1, "a/b/"},
    {"a\\b\\c", kStored, 1, "a/b/c"},
    {"./.", kStored, 1, ""},
    {"dir/", kStored, 1, "dir/"},
    // Runs of spaces hide an extension.
    {"readme.txt        .exe", kStored, 1, nullptr},
    {"readme.txt        .exe", kStored, 0, "readme.txt        .exe"},
    {"readme.txt       .exe", kStored, 1, "readme.txt       .exe"},
    // Full paths.
    {"C:\\out\\.\\x\\..\\y", kFull, 1, "C:\\out\\y"},
    {"C:/a/b/", kFull, 1, "C:\\a\\b\\"},
    {"c:\\", kFull, 1, "c:\\"},
    {"C:\\..\\x", kFull, 0, nullptr},
    {"C:\\a\\..\\..\\x", kFull, 0, nullptr},
    {"C:\\a\\..\\x", kFull, 4, nullptr},
    {"C:\\a\\b:c", kFull, 0, nullptr},
    {"C:\\a\\...\\", kFull, 0, nullptr},
    {"1:\\x", kFull, 0, nullptr},
    {"\\a\\..\\b", kFull, 1, "\\b"},
    {"\\a\\..\\..", kFull, 0, nullptr},
    {"\\\\srv\\share\\a\\", kFull, 1, "\\\\srv\\share\\a\\"},
    {"//srv/share/a/../b", kFull, 1, "\\\\srv\\share\\b"},
    {"\\\\srv\\share\\..\\x", kFull, 0, nullptr},
    {"\\\\srv", kFull, 0, nullptr},
    {"\\\\srv\\", kFull, 0, nullptr},
    {"\\\\\\share", kFull, 0, nullptr},
    {"\\\\srv\\sh:x\\", kFull, 0, nullptr},
    {"\\\\?\\C:\\x", kFull, 0, nullptr},
    {"C:\\a        b\\", kFull, 1, nullptr},
    {"C:\\a        b\\", kFull, 0, "C:\\a        b\\"},
};

TEST(PathCheck, ComponentWalkTable) {
  for (const WalkCase& c : kWalkCases) {
    u16string out;
    bool ok = check_path(utf8_to_u16(c.path), c.form, c.bits, out);
    SCOPED_TRACE(std::string(c.path) + (c.form == kFull ? " full" : " stored") +
                 " bits " + std::to_string(c.bits));
    if (c.expected) {
      ASSERT_TRUE(ok);
      EXPECT_EQ(u16_to_utf8(out), c.expected);
    } else {
      EXPECT_FALSE(ok) << "got " << u16_to_utf8(out);
    }
  }
}

TEST(PathCheck, InvisibleCharactersRefusedOnlyWithTheirBit) {
  const char16_t listed[] = {0x200C, 0x200D, 0x200E, 0x200F, 0x2028, 0x2029, 0x202A,
                             0x202B, 0x202C, 0x202D, 0x202E, 0x2060, 0x206A, 0x206B,
                             0x206C, 0x206D, 0x206E, 0x206F, 0xFEFF};
  for (char16_t c : listed) {
    EXPECT_TRUE(is_invisible_format_char(c)) << std::hex << int(c);
    u16string path = u"dir/evil";
    path.push_back(c);
    path += u"txt.exe";
    u16string out;
    // The base check alone lets the character through unchanged, so a caller that wants it refused
    // has to pass the invisible bit as well.
    EXPECT_TRUE(check_path(path, kStored, kPathCheckBase, out));
    EXPECT_EQ(out, path);
    EXPECT_FALSE(check_path(path, kStored, kPathCheckInvisible, out));
    EXPECT_FALSE(check_path(u"C:\\" + path, kFull, kPathCheckInvisible, out));
  }
  // These values mostly lie just outside the listed ranges, such as 0x2027 before 0x2028 and
  // 0x2061 after 0x2060, so a range widened by one fails here.
  for (char16_t c : {0x200B, 0x2010, 0x2027, 0x202F, 0x205F, 0x2061, 0x2069, 0x2070, 0xFEFE, 0xFFFF})
    EXPECT_FALSE(is_invisible_format_char(c)) << std::hex << int(c);
  EXPECT_EQ(strip_invisible_format_chars(u"a\u202Eb\uFEFFc\u200Bd"), u"abc\u200Bd");
}

TEST(PathCheck, EmbeddedNulIsRefused) {
  u16string out;
  u16string path = u"a.txt";
  // The NUL is appended separately because text taken from a plain literal would end at it.
  // Refusal is expected even with no check bits set.
  path.push_back(0);
  path += u"/../x";
  EXPECT_FALSE(check_path(path, kStored, 0, out));
  EXPECT_FALSE(check_path(u"C:\\" + path, kFull, 0, out));
}

TEST(PathCheck, NormalisedResultIsStable) {
  const char* inputs[] = {"./a//b/./c/../d/", "C:\\x\\.\\y\\..\\z", "\\\\s\\h\\a\\..\\b\\", "../../q"};
  for (const char* in : inputs) {
    for (PathForm form : {kStored, kFull}) {
      u16string once, twice;
      // Each input is tried in both forms and refusals are skipped: "C:\x\.\y\..\z" fails as a
      // stored path because of its colon, but as a full path it becomes "C:\x\z".
      if (!check_path(utf8_to_u16(in), form, 0, once)) continue;
      ASSERT_TRUE(check_path(once, form, 0, twice)) << in;
      EXPECT_EQ(once, twice) << in;
    }
  }
}

}  // namespace
}  // namespace ov
