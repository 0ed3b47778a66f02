// White-box tests of the directory search, volume services and system-call
// wrappers; they need the engine's objects linked (OV_ENGINE_LINKED).
#include <windows.h>

#include <gtest/gtest.h>

#if defined(OV_ENGINE_LINKED)

#include <algorithm>
#include <set>
#include <string>

#include "engine/base/call_state.h"
#include "engine/base/engine_settings.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/command/settings_win32.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/syscall_win32.h"
#include "engine/ops/volume_win32.h"
#include "support/engine_dll.h"

namespace ov {
namespace {

// Copies unit by unit, which loses nothing because both character types have 16 bits on Windows.
u16string u16(const std::wstring& s) { return u16string(s.begin(), s.end()); }
std::wstring w(const u16string& s) { return std::wstring(s.begin(), s.end()); }

// Gives each test a directory with three plain files, one hidden file and one subdirectory.
class DirSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(load_engine_settings());
    // The error record is shared state, so it is emptied before each test.
    last_error() = {};
    dir_.write(L"a.txt", "a");
    dir_.write(L"b.TXT", "bb");
    dir_.write(L"c.dat", "ccc");
    dir_.write(L"h.txt", "h");
    SetFileAttributesW(dir_.file(L"h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    CreateDirectoryW(dir_.file(L"sub").c_str(), nullptr);
  }
  // Runs before dir_ is destroyed, so a search left open by a failed assertion does not keep the
  // directory from being removed.
  void TearDown() override { CloseAllSearches(); }

  std::set<std::wstring> names(const std::wstring& pattern, uint32_t wanted) {
    std::set<std::wstring> found;
    DirSearch s(u16(dir_.file(pattern)), wanted);
    while (MyFindNext(s)) found.insert(w(s.name));
    // s is still alive here, so this shows that a search closes itself on reaching its end and
    // does not wait for its destructor.
    EXPECT_EQ(OpenSearchCount(), 0u);
    return found;
  }

  ovtest::TempDir dir_;
};

TEST_F(DirSearchTest, PatternAndAttributesSelectEntries) {
  using Set = std::set<std::wstring>;
  // The parentheses around the sets keep the macro from splitting them at their commas.
  EXPECT_EQ(names(L"*.txt", 0), (Set{L"a.txt", L"b.TXT"}));
  EXPECT_EQ(names(L"*.txt", FILE_ATTRIBUTE_HIDDEN), (Set{L"a.txt", L"b.TXT", L"h.txt"}));
  EXPECT_EQ(names(L"*", 0), (Set{L"a.txt", L"b.TXT", L"c.dat"}));
  // Asking for directories adds "sub" but not the "." and ".." entries that Windows lists as well.
  EXPECT_EQ(names(L"*", FILE_ATTRIBUTE_DIRECTORY), (Set{L"a.txt", L"b.TXT", L"c.dat", L"sub"}));
  EXPECT_EQ(names(L"nothing*", 0), Set{});
  EXPECT_EQ(names(L"c.dat", 0), Set{L"c.dat"});
}

TEST_F(DirSearchTest, EntryCarriesSizeTimesAndDosDate) {
  HANDLE h = CreateFileW(dir_.file(L"c.dat").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Midday within a month keeps the year the same in whatever time zone the DOS date is formed.
  SYSTEMTIME st{2001, 2, 0, 3, 12, 0, 0, 0};
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  SetFileTime(h, nullptr, nullptr, &ft);
  // Closed before the search, since Windows may not bring the directory entry up to date while the
  // file is still open for writing.
  CloseHandle(h);
  DirSearch s(u16(dir_.file(L"c.dat")), 0);
  ASSERT_TRUE(MyFindNext(s));
  EXPECT_EQ(s.size, 3u);
  EXPECT_EQ(s.writeTime.dwLowDateTime, ft.dwLowDateTime);
  // The top seven bits count years from 1980, so 2001 is stored as 21.
  EXPECT_EQ((s.dosDateTime >> 25) + 1980, 2001u);
  EXPECT_FALSE(MyFindNext(s));
  EXPECT_FALSE(MyFindNext(s));  // stays ended
}

TEST_F(DirSearchTest, RegistryClosesWhatACallLeftOpen) {
  DirSearch a(u16(dir_.file(L"*")), 0), b(u16(dir_.file(L"*")), 0);
  ASSERT_TRUE(MyFindNext(a));
  ASSERT_TRUE(MyFindNext(b));
  EXPECT_EQ(OpenSearchCount(), 2u);
  {
    DirSearch c(u16(dir_.file(L"*")), 0);
    ASSERT_TRUE(MyFindNext(c));
    EXPECT_EQ(OpenSearchCount(), 3u);
  }
  // c went out of scope and took its entry with it, leaving a and b.
  EXPECT_EQ(OpenSearchCount(), 2u);  // ended with its record
  // The move has to carry the registry entry along. If the registry still pointed at a, closing
  // would leave moved with a handle that is no longer valid.
  DirSearch moved(std::move(a));
  CloseAllSearches();
  EXPECT_EQ(OpenSearchCount(), 0u);
  EXPECT_EQ(moved.handle, INVALID_HANDLE_VALUE);
  // A search closed from outside counts as ended and does not start over.
  EXPECT_FALSE(MyFindNext(moved));
  EXPECT_FALSE(MyFindNext(b));
}

// The bits 0x02, 0x04 and 0x10 hold an entry back unless it shares a bit with wanted. One shared
// bit is enough: 0x12 passes for 0x10 although 0x02 was not asked for. 0x01, 0x08 and 0x20 by
// themselves do not hold an entry back.
TEST(DirSearchAttributes, SpecialBitsPassOnlyWhenWanted) {
  struct Case {
    uint32_t entry, wanted;
    bool pass;
  } cases[] = {
      {0x20, 0, true},     {0x01, 0, true},     {0x02, 0, false},    {0x02, 0x02, true},
      {0x04, 0x02, false}, {0x10, 0, false},    {0x10, 0x10, true},  {0x12, 0x10, true},
      {0x16, 0x04, true},  {0x0A, 0x08, true},  {0x0A, 0, false},    {0x08, 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(attributes_pass(c.entry, c.wanted), c.pass) << c.entry << "/" << c.wanted;
}

// A drive letter with no drive behind it.
std::wstring missing_drive() {
  DWORD drives = GetLogicalDrives();
  // Bit 0 stands for A, so Y is bit 24. The search runs down to D, and an empty result means that
  // no letter in that range is free.
  for (wchar_t d = L'Y'; d >= L'D'; --d)
    if (!(drives & (1u << (d - L'A')))) return std::wstring(1, d) + L":";
  return L"";
}

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(load_engine_settings());
    last_error() = {};
  }
  // The engine's state and settings outlive a test, so what a fatal exit or a changed mode left
  // behind is put back here.
  void TearDown() override {
    call_state().bInError = false;
    engine_settings().FreeSpaceErrorMode = 0;
  }
  ovtest::TempDir dir_;
};

TEST_F(VolumeTest, TemporaryDirectoryFromTheEnvironment) {
  wchar_t temp[1024] = L"", tmp[1024] = L"";
  // The variables belong to the whole process, so their old values are kept and restored at the
  // end. The checks between are EXPECT, so that a failure still reaches the restoring lines.
  const bool hadTemp = GetEnvironmentVariableW(L"TEMP", temp, 1024) > 0;
  const bool hadTmp = GetEnvironmentVariableW(L"TMP", tmp, 1024) > 0;

  SetEnvironmentVariableW(L"TEMP", nullptr);
  SetEnvironmentVariableW(L"TMP", L"D:\\tmp");
  EXPECT_EQ(w(temporary_directory()), L"D:\\tmp\\");
  char16_t small[7] = u"xxxxxx";
  // Too small a buffer is left untouched and the size needed comes back, terminator included. When
  // the text fits, as below, the result is its length without the terminator, 7.
  EXPECT_EQ(temporary_directory(small, 7), 8u);  // length 7 plus 1
  EXPECT_EQ(small[0], u'x');
  char16_t fits[8];
  EXPECT_EQ(temporary_directory(fits, 8), 7u);
  EXPECT_EQ(u16string(fits), u"D:\\tmp\\");

  SetEnvironmentVariableW(L"TEMP", L"C:\\first\\");
  // TMP is still set, so this shows that TEMP goes first, and that a backslash already there is
  // not doubled.
  EXPECT_EQ(w(temporary_directory()), L"C:\\first\\");
  SetEnvironmentVariableW(L"TEMP", std::wstring(600, L'x').c_str());
  EXPECT_EQ(w(temporary_directory()), L"D:\\tmp\\");  // too long: the next source

  SetEnvironmentVariableW(L"TEMP", nullptr);
  SetEnvironmentVariableW(L"TMP", nullptr);
  wchar_t windows[MAX_PATH];
  // With both variables gone, the TEMP directory below the Windows directory is the last source.
  GetWindowsDirectoryW(windows, MAX_PATH);
  std::wstring fallback = temporary_directory().empty() ? L"" : w(temporary_directory());
  EXPECT_EQ(fallback, std::wstring(windows) + L"\\TEMP\\");
  EXPECT_EQ(w(default_work_directory()), fallback);

  SetEnvironmentVariableW(L"TEMP", hadTemp ? temp : nullptr);
  SetEnvironmentVariableW(L"TMP", hadTmp ? tmp : nullptr);
}

TEST_F(VolumeTest, MakeDirectoriesAndFindThem) {
  // Three missing levels with mixed separators, made by one call.
  const std::wstring deep = dir_.file(L"x\\y/z");
  bool created = false;
  ASSERT_TRUE(make_directories(u16(deep), &created));
  EXPECT_TRUE(created);
  EXPECT_TRUE(FindDirectoryW(u16(deep)));
  EXPECT_TRUE(FindDirectoryW(u16(deep + L"/")));
  // A directory that already exists is a success; created tells the two cases apart.
  ASSERT_TRUE(make_directories(u16(deep + L"\\"), &created));
  EXPECT_FALSE(created);

  dir_.write(L"file", "f");
  EXPECT_FALSE(FindDirectoryW(u16(dir_.file(L"file"))));
  EXPECT_FALSE(FindDirectoryW(u16(dir_.file(L"absent"))));
  // A plain file stands where a directory is needed, so nothing can be made below it.
  EXPECT_FALSE(make_directories(u16(dir_.file(L"file\\below")), &created));
  EXPECT_NE(last_error().system, 0u);
  // The length 3 keeps the zero inside the string; without it the text would end at "a" and be a
  // valid name.
  EXPECT_FALSE(make_directories(u16string(u"a\0b", 3), &created));
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(ERROR_INVALID_NAME));
  EXPECT_TRUE(FindDirectoryW(u"C:"));
}

TEST_F(VolumeTest, MissingRootEndsTheCommand) {
  const std::wstring drive = missing_drive();
  if (drive.empty()) GTEST_SKIP() << "every drive letter is in use";
  // The fatal exit below is expected, so it should not bring up a message box that waits for
  // someone.
  call_state().opt.bMessageBox = false;
  try {
    FindDirectoryW(u16(drive + L"\\dir"));
    ADD_FAILURE() << "no fatal exit";
  } catch (const EngineExit& e) {
    EXPECT_EQ(e.code, static_cast<uint32_t>(ERR_NO_DEVICE));
  }
  call_state().opt.bMessageBox = true;
}

TEST_F(VolumeTest, FreeSpaceAndVolumeFacts) {
  uint64_t freeBytes = 0, total = 0;
  EXPECT_TRUE(CheckDiskSpace(u16(dir_.file(L"out.bin")), freeBytes));
  EXPECT_GT(freeBytes, 0u);
  uint64_t notYetMade = 0;
  // Neither "new" nor "dir" exists yet, and the free space of their volume is still found.
  EXPECT_TRUE(CheckDiskSpace(u16(dir_.file(L"new\\dir\\out.bin")), notYetMade));
  EXPECT_GT(notYetMade, 0u);
  EXPECT_TRUE(volume_capacity(u16(dir_.path()), total));
  EXPECT_GE(total, freeBytes);
  EXPECT_GT(total, kFloppyCapacityMax);
  // Needs the temporary directory on a fixed local disk; on a network or removable drive this
  // check fails.
  EXPECT_EQ(drive_type(u16(dir_.path())), static_cast<unsigned>(DRIVE_FIXED));
  // The drive letter differs between machines, so it is cut off before comparing.
  EXPECT_EQ(w(volume_root(u16(dir_.path()))).substr(1), L":\\");

  const std::wstring drive = missing_drive();
  if (drive.empty()) return;
  const u16string nowhere = u16(drive + L"\\x\\y.bin");
  EXPECT_FALSE(CheckDiskSpace(nowhere, freeBytes));
  // With mode 0 an unknown amount is a failure. Mode 1 reports success with kUnknownFreeSpace in
  // its place, so callers have to expect that value.
  engine_settings().FreeSpaceErrorMode = 1;
  EXPECT_TRUE(CheckDiskSpace(nowhere, freeBytes));
  EXPECT_EQ(freeBytes, kUnknownFreeSpace);
}

TEST(Syscalls, PathsAreConvertedAndFailuresRecorded) {
  // Slashes become backslashes, while a character outside ASCII passes unchanged.
  EXPECT_EQ(system_path(u"C:/a/b\u00FF/c"), L"C:\\a\\b\u00FF\\c");
  ovtest::TempDir dir;
  last_error() = {};
  EXPECT_EQ(MyGetFileAttributesW(u16(dir.file(L"missing"))), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));

  // A terminator inside a path must not shorten it to another file's name.
  dir.write(L"a", "x");
  // Five units: the zero and ".txt". Windows would stop at the zero and open "a", the file just
  // written.
  u16string withNul = u16(dir.file(L"a")) + u16string(u"\0.txt", 5);
  last_error() = {};
  EXPECT_EQ(MyCreateFileW(withNul, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(last_error().system, static_cast<uint32_t>(ERROR_INVALID_NAME));
  EXPECT_FALSE(MyDeleteFileW(withNul));
  // The refused delete must not have reached the file in front of the zero.
  EXPECT_TRUE(dir.exists(L"a"));

  std::wstring forward = dir.path();
  std::replace(forward.begin(), forward.end(), L'\\', L'/');
  ASSERT_TRUE(MyCreateDirectoryW(u16(forward + L"/made")));
  EXPECT_TRUE(dir.exists(L"made"));
  // Relies on the steps before: "a" has survived and "made" now exists.
  EXPECT_TRUE(MyMoveFileW(u16(forward + L"/a"), u16(forward + L"/made/b")));
  EXPECT_TRUE(dir.exists(L"made\\b"));
  u16string cwd;
  EXPECT_TRUE(MyGetCurrentDirectoryW(cwd));
  EXPECT_FALSE(cwd.empty());
}

}  // namespace
}  // namespace ov

#else

// Keeps the program from silently running no such tests: the report shows one as skipped, with the
// reason.
TEST(DirSearch, NeedsTheEngineLinked) { GTEST_SKIP() << "engine internals are not linked into this program"; }

#endif
