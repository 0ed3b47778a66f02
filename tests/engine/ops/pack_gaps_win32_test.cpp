// Packing corners: sources the strict path form refuses, members stored
// under 8.3 names, the never-overwrite mode for A, U and D, U's time rule
// with -c and a file named twice, and (white-box) the smaller dictionary
// when memory runs short.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/engine_dll.h"
#include "support/gui.h"

namespace {

using ovtest::EngineDll;
using ovtest::TempDir;

constexpr uint64_t kOld = 127000000000000000ULL, kNew = 128000000000000000ULL;

std::string Text(size_t n) {
  std::mt19937 rng(3);
  std::string s;
  while (s.size() < n) s += "entry " + std::to_string(rng() % 5000) + " of a list that packs well\r\n";
  s.resize(n);
  return s;
}

void Put(const TempDir& dir, const std::wstring& name, const std::string& bytes, uint64_t write = 0) {
  for (size_t k = name.find(L'\\'); k != std::wstring::npos; k = name.find(L'\\', k + 1))
    CreateDirectoryW(dir.file(name.substr(0, k)).c_str(), nullptr);
  dir.write(name, bytes);
  if (!write) return;
  HANDLE h = CreateFileW(dir.file(name).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME w{static_cast<DWORD>(write), static_cast<DWORD>(write >> 32)};
  SetFileTime(h, nullptr, nullptr, &w);
  CloseHandle(h);
}

size_t Count(const std::wstring& text, const std::wstring& what) {
  size_t n = 0;
  for (size_t k = text.find(what); k != std::wstring::npos; k = text.find(what, k + 1)) ++n;
  return n;
}

// A source path with a run of 8 spaces is refused by the strict form: it is
// logged and skipped, the rest goes in.
TEST(PackGaps, SourceTheStrictPathFormRefusesIsSkipped) {
  TempDir dir;
  Put(dir, L"src\\a.txt", "a");
  Put(dir, L"src\\x        y.txt", "spaces");
  EngineDll dll;
  std::wstring log;
  const std::wstring arc = dir.file(L"p.lzh");
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\src\\ *.txt", &log), 0) << ovtest::Utf8(log);
  EXPECT_NE(log.find(L"Skipped  x        y.txt            : invalid path.\r\n"), std::wstring::npos)
      << ovtest::Utf8(log);
  EXPECT_EQ(Count(log, L"Frozen"), 1u) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"out\\a.txt"), "a");
  EXPECT_EQ(ovtest::DirectoryNames(dir.path() + L"\\out").size(), 1u);
}

// A member stored under a file's 8.3 name is that file's member: A replaces
// it instead of adding a second one.
TEST(PackGaps, MemberStoredUnderTheShortNameIsReplaced) {
  TempDir dir;
  Put(dir, L"src\\a long file name.text", "new contents");
  wchar_t shortPath[MAX_PATH] = {};
  const DWORD n = GetShortPathNameW(dir.file(L"src\\a long file name.text").c_str(), shortPath, MAX_PATH);
  ASSERT_GT(n, 0u);
  std::wstring shortName(shortPath, n);
  shortName = shortName.substr(shortName.find_last_of(L"\\/") + 1);
  if (_wcsicmp(shortName.c_str(), L"a long file name.text") == 0) GTEST_SKIP() << "no short names here";
  Put(dir, L"old\\" + shortName, "old contents");
  EngineDll dll;
  std::wstring log;
  const std::wstring arc = dir.file(L"s.lzh");
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\old\\ *.*", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\src\\ *.*", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"out\\a long file name.text"), "new contents");
  EXPECT_EQ(ovtest::DirectoryNames(dir.path() + L"\\out"), std::vector<std::wstring>{L"a long file name.text"});
}

// OverWriteMode "Assume NO": A and U add new files but replace no member;
// D drops only the members that have no file where they would be extracted.
TEST(PackGaps, NeverOverwriteModeReplacesNothingAndDeletesOnlyWhatIsNotOnDisk) {
  TempDir dir;
  Put(dir, L"src\\a.txt", "first a", kOld);
  Put(dir, L"src\\b.txt", "first b", kOld);
  const std::wstring arc = dir.file(L"n.lzh");
  const std::wstring src = L" " + dir.path() + L"\\src\\ *.txt";
  std::wstring log;
  {
    EngineDll dll;
    ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + src, &log), 0) << ovtest::Utf8(log);
  }
  Put(dir, L"src\\a.txt", "second a", kNew);
  Put(dir, L"src\\c.txt", "new c", kNew);
  ovtest::SetEngineDword(L"Common", L"OverWriteMode", 2);
  {
    EngineDll dll;
    ASSERT_EQ(dll.RunW(L"u -gm1 " + arc + src, &log), 0) << ovtest::Utf8(log);
    ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + src, &log), 0) << ovtest::Utf8(log);
    ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0) << ovtest::Utf8(log);
    EXPECT_EQ(dir.read(L"out\\a.txt"), "first a");
    EXPECT_EQ(dir.read(L"out\\b.txt"), "first b");
    EXPECT_EQ(dir.read(L"out\\c.txt"), "new c");

    ASSERT_TRUE(DeleteFileW(dir.file(L"out\\b.txt").c_str()));
    ASSERT_EQ(dll.RunW(L"d -gm1 " + arc + L" " + dir.path() + L"\\out\\ *.txt", &log), 0) << ovtest::Utf8(log);
    EXPECT_EQ(Count(log, L"Deleted  "), 1u) << ovtest::Utf8(log);
    EXPECT_NE(log.find(L"Deleted  b.txt"), std::wstring::npos) << ovtest::Utf8(log);
    ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out2\\", &log), 0) << ovtest::Utf8(log);
    EXPECT_EQ(dir.read(L"out2\\a.txt"), "first a");
    EXPECT_EQ(dir.read(L"out2\\c.txt"), "new c");
    EXPECT_FALSE(dir.exists(L"out2\\b.txt"));
  }
  ovtest::SetEngineDword(L"Common", L"OverWriteMode", 1);
}

// U keeps a member whose file is as old as it; -c turns the time check off.
// A file named twice is packed once.
TEST(PackGaps, UpdateWithoutTheTimeCheckReplacesAndAFileNamedTwiceGoesInOnce) {
  TempDir dir;
  Put(dir, L"src\\a.txt", "first a", kOld);
  EngineDll dll;
  std::wstring log;
  const std::wstring arc = dir.file(L"c.lzh");
  const std::wstring src = L" " + dir.path() + L"\\src\\ ";
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + src + L"a.txt", &log), 0) << ovtest::Utf8(log);
  Put(dir, L"src\\a.txt", "second a", kOld);
  ASSERT_EQ(dll.RunW(L"u -gm1 " + arc + src + L"a.txt", &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(Count(log, L"Frozen"), 0u) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"u -gm1 -c " + arc + src + L"a.txt", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"out\\a.txt"), "second a");

  const std::wstring twice = dir.file(L"t.lzh");
  ASSERT_EQ(dll.RunW(L"u -gm1 " + twice + src + L"a.txt a.txt *.txt", &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(Count(log, L"Frozen"), 1u) << ovtest::Utf8(log);
}

}  // namespace

#ifdef OV_ENGINE_LINKED
#include "support/engine_in_process.h"
#include "engine/base/tagged_alloc.h"
#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/error_codes.h"
#include "engine/base/fatal_error.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/file_object_win32.h"

namespace {

uint32_t RunHere(const std::wstring& line, std::wstring* log) { return ovtest::RunEngineInProcess(line, log); }

struct TryAllocLimit {
  explicit TryAllocLimit(size_t n) { ov::set_try_alloc_limit(n); }
  ~TryAllocLimit() { ov::set_try_alloc_limit(0); }
};

// The hash heads take 128 KiB whatever the dictionary: a limit just above
// that refuses the 64 KiB dictionary's window and leaves room for 32 KiB;
// a limit below it leaves no dictionary at all.
TEST(PackGaps, ShortMemoryMakesTheDictionarySmallerOrEndsTheCommand) {
  TempDir dir;
  const std::string text = Text(200000);
  Put(dir, L"src\\big.txt", text);
  const std::wstring src = L" " + dir.path() + L"\\src\\ big.txt";
  std::wstring log;
  {
    TryAllocLimit limit(131072 + 100);
    ovtest::MessageBoxCatcher boxes;
    ASSERT_EQ(RunHere(L"a -gm0 -jm4 " + dir.file(L"r.lzh") + src, &log), 0u) << ovtest::Utf8(log);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, L"OVLZH32 Warning report");
    EXPECT_EQ(boxes.boxes[0].text, L"Make 32K bytes Sliding Dictionary");
    // Without message boxes the smaller dictionary is taken silently.
    ASSERT_EQ(RunHere(L"a -gm1 -jm4 " + dir.file(L"q.lzh") + src, &log), 0u) << ovtest::Utf8(log);
    EXPECT_EQ(boxes.boxes.size(), 1u);
  }
  ASSERT_EQ(RunHere(L"x -gm1 " + dir.file(L"r.lzh") + L" " + dir.path() + L"\\out\\", &log), 0u) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"out\\big.txt"), text);
  {
    TryAllocLimit limit(65536);
    EXPECT_EQ(RunHere(L"a -gm1 " + dir.file(L"f.lzh") + src, &log), 0x801Du) << ovtest::Utf8(log);
    EXPECT_NE(log.find(L"allocate_memory"), std::wstring::npos) << ovtest::Utf8(log);
    EXPECT_EQ(ov::last_error().system, 8u);
  }
  EXPECT_FALSE(dir.exists(L"f.lzh"));
}

// With -jss a file nobody may read is skipped after a warning box.
TEST(PackGaps, SkippedUnreadableFileIsAnnouncedInABox) {
  TempDir dir;
  Put(dir, L"src\\a.txt", "a");
  Put(dir, L"src\\b.txt", "locked");
  HANDLE lock = CreateFileW(dir.file(L"src\\b.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  std::wstring log;
  ovtest::MessageBoxCatcher boxes;
  const uint32_t rc = RunHere(L"a -gm0 -jss " + dir.file(L"k.lzh") + L" " + dir.path() + L"\\src\\ *.txt", &log);
  CloseHandle(lock);
  ASSERT_EQ(rc, 0u) << ovtest::Utf8(log);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, L"OVLZH32 Warning report");
  EXPECT_NE(boxes.boxes[0].text.find(L"\\src\\b.txt]\r\nFile accessing is prohibited.\r\nSkip this File."),
            std::wstring::npos)
      << ovtest::Utf8(boxes.boxes[0].text);
  EXPECT_NE(log.find(L"Skipped  b.txt  : Disabled file access."), std::wstring::npos) << ovtest::Utf8(log);
}

}  // namespace
#endif
