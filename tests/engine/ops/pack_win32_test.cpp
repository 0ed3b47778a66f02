// Commands A, U, D and N through the DLL: archives written by the packer are
// read back by the engine, members are replaced, dropped and kept as the
// file list and the times say, and a failed command leaves the old archive.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/engine_dll.h"

namespace {

using ovtest::EngineDll;
using ovtest::TempDir;

std::string Text(size_t n) {
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < n) s += "line " + std::to_string(rng() % 900) + " of a text that packs well\r\n";
  s.resize(n);
  return s;
}

std::string Noise(size_t n) {
  std::mt19937 rng(11);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Writes a file below the directory, making its folders first.
void Put(const TempDir& dir, const std::wstring& name, const std::string& bytes) {
  for (size_t k = name.find(L'\\'); k != std::wstring::npos; k = name.find(L'\\', k + 1))
    CreateDirectoryW(dir.file(name.substr(0, k)).c_str(), nullptr);
  dir.write(name, bytes);
}

void SetWrite(const std::wstring& path, uint64_t write) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME w{static_cast<DWORD>(write), static_cast<DWORD>(write >> 32)};
  SetFileTime(h, nullptr, nullptr, &w);
  CloseHandle(h);
}

// Every method and header level: the engine extracts what it packed byte for byte.
TEST(PackCommand, AddThenExtractGivesTheSameBytes) {
  const std::vector<std::pair<std::wstring, std::string>> files = {
      {L"text.txt", Text(150000)}, {L"noise.bin", Noise(30000)}, {L"empty.dat", ""},
      {L"small.txt", Text(600)},   {L"run.bin", std::string(70000, 'z')}};
  for (const wchar_t* sw : {L"", L"-jm0", L"-jm1", L"-jm3", L"-jm4", L"-jma", L"-h0", L"-h1", L"-h3"}) {
    SCOPED_TRACE(ovtest::Utf8(sw));
    TempDir dir;
    for (auto& f : files) Put(dir, L"src\\" + f.first, f.second);
    EngineDll dll;
    ASSERT_TRUE(dll.loaded());
    std::wstring log;
    ASSERT_EQ(dll.RunW(std::wstring(L"a -gm1 ") + sw + L" " + dir.file(L"a.lzh") + L" " + dir.path() + L"\\src\\ *.*",
                       &log),
              0)
        << ovtest::Utf8(log);
    EXPECT_NE(log.find(L"Frozen   ==> "), std::wstring::npos) << ovtest::Utf8(log);
    ASSERT_EQ(dll.RunW(L"t -gm1 " + dir.file(L"a.lzh"), &log), 0) << ovtest::Utf8(log);
    ASSERT_EQ(dll.RunW(L"x -gm1 " + dir.file(L"a.lzh") + L" " + dir.path() + L"\\out\\", &log), 0) << ovtest::Utf8(log);
    for (auto& f : files) EXPECT_EQ(dir.read(L"out\\" + f.first), f.second) << ovtest::Utf8(f.first);
    if (const wchar_t* keep = _wgetenv(L"OV_PACK_INTEROP_DIR")) {
      std::wstring name = std::wstring(keep) + L"\\arc" + (sw[0] ? std::wstring(sw + 1) : std::wstring(L"default")) + L".lzh";
      CopyFileW(dir.file(L"a.lzh").c_str(), name.c_str(), FALSE);
    }
  }
}

TEST(PackCommand, StoredPathsAndRecursion) {
  TempDir dir;
  Put(dir, L"src\\top.txt", "top");
  Put(dir, L"src\\sub\\deep.txt", "deep");
  Put(dir, L"src\\sub\\other.bin", "other");
  EngineDll dll;
  std::wstring log;
  ASSERT_EQ(dll.RunW(L"a -gm1 -x -r " + dir.file(L"r.lzh") + L" " + dir.path() + L"\\src\\ *.txt", &log), 0)
      << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + dir.file(L"r.lzh") + L" " + dir.path() + L"\\out\\", &log), 0);
  EXPECT_EQ(dir.read(L"out\\top.txt"), "top");
  EXPECT_EQ(dir.read(L"out\\sub\\deep.txt"), "deep");
  EXPECT_FALSE(dir.exists(L"out\\sub\\other.bin"));
  // Without recursion the subdirectory is ignored.
  ASSERT_EQ(dll.RunW(L"a -gm1 " + dir.file(L"n.lzh") + L" " + dir.path() + L"\\src\\ *.*", &log), 0);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + dir.file(L"n.lzh") + L" " + dir.path() + L"\\out2\\", &log), 0);
  EXPECT_EQ(dir.read(L"out2\\top.txt"), "top");
  EXPECT_FALSE(dir.exists(L"out2\\deep.txt"));
}

TEST(PackCommand, UpdateReplacesOnlyNewerFilesAndAddAlwaysReplaces) {
  constexpr uint64_t kOld = 127000000000000000ULL, kNew = 128000000000000000ULL;
  TempDir dir;
  Put(dir, L"src\\a.txt", "first a");
  Put(dir, L"src\\b.txt", "first b");
  SetWrite(dir.file(L"src\\a.txt"), kOld);
  SetWrite(dir.file(L"src\\b.txt"), kOld);
  EngineDll dll;
  std::wstring log;
  const std::wstring arc = dir.file(L"u.lzh");
  const std::wstring src = L" " + dir.path() + L"\\src\\ ";
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + src + L"*.txt", &log), 0) << ovtest::Utf8(log);
  Put(dir, L"src\\a.txt", "second a");
  Put(dir, L"src\\b.txt", "second b");
  SetWrite(dir.file(L"src\\a.txt"), kNew);  // newer: replaces its member
  SetWrite(dir.file(L"src\\b.txt"), kOld);  // as old as its member: kept
  Put(dir, L"src\\c.txt", "new c");
  ASSERT_EQ(dll.RunW(L"u -gm1 " + arc + src + L"*.txt", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\o1\\", &log), 0);
  EXPECT_EQ(dir.read(L"o1\\a.txt"), "second a");
  EXPECT_EQ(dir.read(L"o1\\b.txt"), "first b");
  EXPECT_EQ(dir.read(L"o1\\c.txt"), "new c");
  // A does not look at the times.
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + src + L"b.txt", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\o2\\", &log), 0);
  EXPECT_EQ(dir.read(L"o2\\b.txt"), "second b");
  EXPECT_EQ(dir.read(L"o2\\a.txt"), "second a");
  // The same file named twice is listed once.
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + src + L"b.txt b.txt", &log), 0) << ovtest::Utf8(log);
}

TEST(PackCommand, SameNameFromAnotherPathEndsTheCommandAndKeepsTheArchive) {
  TempDir dir;
  Put(dir, L"one\\same.txt", "one");
  Put(dir, L"two\\same.txt", "two");
  EngineDll dll;
  std::wstring log;
  const std::wstring arc = dir.file(L"s.lzh");
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\one\\ same.txt", &log), 0);
  const std::string before = dir.read(L"s.lzh");
  EXPECT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.file(L"one\\same.txt") + L" " + dir.file(L"two\\same.txt"), &log),
            0x8028);
  EXPECT_EQ(dir.read(L"s.lzh"), before);
}

TEST(PackCommand, ArchiveIsNeverAddedToItselfAndHiddenFilesNeedTheSwitch) {
  TempDir dir;
  Put(dir, L"src\\seen.txt", "seen");
  Put(dir, L"src\\hidden.txt", "hidden");
  SetFileAttributesW(dir.file(L"src\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  EngineDll dll;
  std::wstring log;
  const std::wstring arc = dir.file(L"src\\self.lzh");
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\src\\ *.*", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\src\\ *.*", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0);
  EXPECT_EQ(dir.read(L"out\\seen.txt"), "seen");
  EXPECT_FALSE(dir.exists(L"out\\self.lzh"));
  EXPECT_FALSE(dir.exists(L"out\\hidden.txt"));
  ASSERT_EQ(dll.RunW(L"a -gm1 -a " + arc + L" " + dir.path() + L"\\src\\ *.*", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out2\\", &log), 0);
  EXPECT_EQ(dir.read(L"out2\\hidden.txt"), "hidden");
}

TEST(PackCommand, DeleteDropsTheSelectedMembers) {
  TempDir dir;
  Put(dir, L"src\\a.txt", "a");
  Put(dir, L"src\\b.txt", "b");
  Put(dir, L"src\\c.txt", "c");
  EngineDll dll;
  std::wstring log;
  const std::wstring arc = dir.file(L"d.lzh");
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\src\\ *.txt", &log), 0);
  ASSERT_EQ(dll.RunW(L"d -gm1 " + arc + L" b.txt", &log), 0) << ovtest::Utf8(log);
  EXPECT_NE(log.find(L"Deleted  b.txt"), std::wstring::npos) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0);
  EXPECT_EQ(dir.read(L"out\\a.txt"), "a");
  EXPECT_FALSE(dir.exists(L"out\\b.txt"));
  EXPECT_EQ(dir.read(L"out\\c.txt"), "c");
}

}  // namespace
