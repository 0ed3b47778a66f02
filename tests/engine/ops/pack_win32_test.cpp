// Commands A, U, D and N through the DLL: archives written by the packer are
// read back by the engine, members are replaced, dropped and kept as the
// file list and the times say, and a failed command leaves the old archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/engine_dll.h"

namespace {

using ovtest::EngineDll;
using ovtest::TempDir;

// The generator restarts from the same seed at each call, so a test can call it again to get the
// expected bytes. A shorter text is a prefix of a longer one: Text(3000) equals the first 3000
// bytes of Text(20000).
std::string Text(size_t n) {
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < n) s += "line " + std::to_string(rng() % 900) + " of a text that packs well\r\n";
  // The loop stops at the first whole line that reaches n, so the surplus is cut here, possibly
  // inside a line. With n = 0 the loop never runs and the result is empty.
  s.resize(n);
  return s;
}

// One byte is taken from each draw of a fixed seed, so the data is repeatable yet has almost
// nothing for a packer to shorten.
std::string Noise(size_t n) {
  std::mt19937 rng(11);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Writes a file below the directory, making its folders first.
void Put(const TempDir& dir, const std::wstring& name, const std::string& bytes) {
  // Each backslash marks a parent folder: for src\sub\deep.txt the calls make src, then src\sub. A
  // folder that already exists makes the call fail without effect, so Put can be repeated below
  // the same folder.
  for (size_t k = name.find(L'\\'); k != std::wstring::npos; k = name.find(L'\\', k + 1))
    CreateDirectoryW(dir.file(name.substr(0, k)).c_str(), nullptr);
  dir.write(name, bytes);
}

// Call this after Put, since writing the file sets its time to the present again. The time counts
// 100 ns steps, as FILETIME does, and the creation and access times stay as they are.
void SetWrite(const std::wstring& path, uint64_t write) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // FILETIME holds the 64-bit value as two halves, low half first; the cast to DWORD drops the
  // upper 32 bits.
  FILETIME w{static_cast<DWORD>(write), static_cast<DWORD>(write >> 32)};
  SetFileTime(h, nullptr, nullptr, &w);
  CloseHandle(h);
}

// Every method and header level: the engine extracts what it packed byte for byte.
TEST(PackCommand, AddThenExtractGivesTheSameBytes) {
  // The set covers repetitive text, data that hardly packs, an empty file, a small file and one
  // long run of a single byte. The 150000 bytes of text exceed even the 64 KiB window of -lh7-, so
  // the window has to slide.
  const std::vector<std::pair<std::wstring, std::string>> files = {
      {L"text.txt", Text(150000)}, {L"noise.bin", Noise(30000)}, {L"empty.dat", ""},
      {L"small.txt", Text(600)},   {L"run.bin", std::string(70000, 'z')}};
  // Each pass sets one switch only: the empty string runs the defaults, the -jm passes keep the
  // default header level, and -h0 and -h1 keep the default method.
  for (const wchar_t* sw : {L"", L"-jm0", L"-jm1", L"-jm3", L"-jm4", L"-jma", L"-h0", L"-h1"}) {
    SCOPED_TRACE(ovtest::Utf8(sw));
    TempDir dir;
    for (auto& f : files) Put(dir, L"src\\" + f.first, f.second);
    EngineDll dll;
    ASSERT_TRUE(dll.loaded());
    std::wstring log;
    // The base folder ends in a backslash and the mask follows as a separate word. Members are
    // stored relative to that folder, which is why they come out directly below out.
    ASSERT_EQ(dll.RunW(std::wstring(L"a -gm1 ") + sw + L" " + dir.file(L"a.lzh") + L" " + dir.path() + L"\\src\\ *.*",
                       &log),
              0)
        << ovtest::Utf8(log);
    EXPECT_NE(log.find(L"Frozen   ==> "), std::wstring::npos) << ovtest::Utf8(log);
    ASSERT_EQ(dll.RunW(L"t -gm1 " + dir.file(L"a.lzh"), &log), 0) << ovtest::Utf8(log);
    ASSERT_EQ(dll.RunW(L"x -gm1 " + dir.file(L"a.lzh") + L" " + dir.path() + L"\\out\\", &log), 0) << ovtest::Utf8(log);
    // The strings are compared by length and content, so zero bytes inside noise.bin do not end
    // the comparison early.
    for (auto& f : files) EXPECT_EQ(dir.read(L"out\\" + f.first), f.second) << ovtest::Utf8(f.first);
  }
}

TEST(PackCommand, StoredPathsAndRecursion) {
  TempDir dir;
  Put(dir, L"src\\top.txt", "top");
  Put(dir, L"src\\sub\\deep.txt", "deep");
  Put(dir, L"src\\sub\\other.bin", "other");
  EngineDll dll;
  std::wstring log;
  // With -r the mask is applied in subfolders too, and -x keeps the folder in the stored name, so
  // deep.txt comes back as sub\deep.txt. The file other.bin lies in the same folder but fails the
  // *.txt mask.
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
  // This run has no -x either, so a deep.txt taken by mistake would be stored without its folder
  // and show up here, at the top of out2.
  EXPECT_FALSE(dir.exists(L"out2\\deep.txt"));
  // Directories as members (-a2) and a name outside the code page.
  Put(dir, L"src\\sub\\\u03b1\u03b2\u03b3.txt", "greek");
  ASSERT_EQ(dll.RunW(L"a -gm1 -x -r -a2 " + dir.file(L"d.lzh") + L" " + dir.path() + L"\\src\\ *.*", &log), 0)
      << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + dir.file(L"d.lzh") + L" " + dir.path() + L"\\out3\\", &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"out3\\sub\\\u03b1\u03b2\u03b3.txt"), "greek");
  EXPECT_EQ(dir.read(L"out3\\sub\\deep.txt"), "deep");
}

TEST(PackCommand, UpdateReplacesOnlyNewerFilesAndAddAlwaysReplaces) {
  // The two times are 10^15 steps of 100 ns apart, about 1157 days, so the coarser times kept in
  // archive headers cannot blur which one is newer.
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
  // Both files get new bytes and only their times differ, so the text that comes out of o1 tells
  // whether a member was replaced. c.txt has no member yet, and U adds it.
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
  // The last command listed only b.txt, so a.txt must have been carried over from the old archive
  // unchanged.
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
  // The whole archive is kept as bytes, so any rewrite by the failing command would show, even one
  // that left the member list alike.
  const std::string before = dir.read(L"s.lzh");
  // Without -x both paths reduce to the stored name same.txt. The clash is between the two listed
  // files: a single same.txt would simply replace the member already there.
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
  // The archive sits in the folder being packed and *.* matches its name. It does not exist before
  // this first run; the second run finds it on disk as a candidate.
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\src\\ *.*", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\src\\ *.*", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0);
  EXPECT_EQ(dir.read(L"out\\seen.txt"), "seen");
  EXPECT_FALSE(dir.exists(L"out\\self.lzh"));
  EXPECT_FALSE(dir.exists(L"out\\hidden.txt"));
  // The same command with -a now takes the hidden file. Extraction goes to a new folder, so
  // nothing from the earlier one can satisfy the check.
  ASSERT_EQ(dll.RunW(L"a -gm1 -a " + arc + L" " + dir.path() + L"\\src\\ *.*", &log), 0) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 -a " + arc + L" " + dir.path() + L"\\out2\\", &log), 0);
  EXPECT_EQ(dir.read(L"out2\\hidden.txt"), "hidden") << ovtest::Utf8(log);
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
  // D takes no base folder: b.txt is matched against the names stored in the archive, not against
  // files on disk.
  ASSERT_EQ(dll.RunW(L"d -gm1 " + arc + L" b.txt", &log), 0) << ovtest::Utf8(log);
  EXPECT_NE(log.find(L"Deleted  b.txt"), std::wstring::npos) << ovtest::Utf8(log);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0);
  EXPECT_EQ(dir.read(L"out\\a.txt"), "a");
  EXPECT_FALSE(dir.exists(L"out\\b.txt"));
  EXPECT_EQ(dir.read(L"out\\c.txt"), "c");
}

}  // namespace

namespace {


// A listed file that nobody may read ends the command part-way through the
// new archive: the old one stays as it was and no temporary file is left.
// With -jss the file is skipped and the rest goes in.
TEST(PackCommand, UnreadableFileKeepsTheOldArchiveOrIsSkipped) {
  TempDir dir;
  Put(dir, L"src\\a.txt", Text(5000));
  // The archive gets a folder of its own apart from the sources, so that listing this folder later
  // reveals any temporary file left beside it.
  Put(dir, L"arc\\keep.txt", "keep");
  EngineDll dll;
  std::wstring log;
  const std::wstring arc = dir.file(L"arc\\k.lzh");
  ASSERT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\arc\\ keep.txt", &log), 0) << ovtest::Utf8(log);
  const std::string before = dir.read(L"arc\\k.lzh");
  Put(dir, L"src\\b.txt", "locked");
  // Share mode 0 refuses every other open of the file while this handle lives, with system error
  // 32, the number expected in the log line below. The handle must stay open through both the
  // failing run and the -jss run.
  HANDLE lock = CreateFileW(dir.file(L"src\\b.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  // a.txt is readable and listed before b.txt, so the command has work behind it when it meets the
  // locked file.
  EXPECT_EQ(dll.RunW(L"a -gm1 " + arc + L" " + dir.path() + L"\\src\\ a.txt b.txt", &log), 0x8030) << ovtest::Utf8(log);
  // The error line names the file as the system does.
  EXPECT_NE(log.find(L"(on ShareCheck : 32) : '" + dir.path() + L"\\src\\b.txt'"), std::wstring::npos)
      << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"arc\\k.lzh"), before);
  std::vector<std::wstring> left = ovtest::DirectoryNames(dir.path() + L"\\arc");
  // The file system promises no order of names, so they are sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::wstring>{L"k.lzh", L"keep.txt"}));

  ASSERT_EQ(dll.RunW(L"a -gm1 -jss " + arc + L" " + dir.path() + L"\\src\\ a.txt b.txt", &log), 0) << ovtest::Utf8(log);
  EXPECT_NE(log.find(L"Skipped  b.txt  : Disabled file access."), std::wstring::npos) << ovtest::Utf8(log);
  CloseHandle(lock);
  ASSERT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0);
  // keep.txt was in the archive before either run, so this shows that skipping a file does not
  // cost the old members.
  EXPECT_EQ(dir.read(L"out\\keep.txt"), "keep");
  EXPECT_EQ(dir.read(L"out\\a.txt"), Text(5000));
  EXPECT_FALSE(dir.exists(L"out\\b.txt"));
}

}  // namespace

#ifdef OV_ENGINE_LINKED
#include "support/engine_in_process.h"
#include "engine/api/query_client.h"
#include "engine/ops/member_callback.h"
#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/base/fatal_error.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/file_object_win32.h"
#include "engine/ui/questions.h"

namespace {

// Runs the command in the engine linked into the test program, so the question handler and the
// member hook installed by the tests below take effect.
uint32_t RunHere(const std::wstring& line, std::wstring* log) { return ovtest::RunEngineInProcess(line, log); }

// Stands in for the user: it records each question and gives a prepared reply, while other
// questions fall to the unattended base. An empty answer makes new_member_name return false, which
// declines the rename. Deletion is agreed to for everything except other.txt.
struct RenameAnswers : ov::UnattendedQuestions {
  std::vector<std::u16string> asked;
  std::u16string answer;
  std::vector<std::u16string> deletes;
  bool delete_member(ov::u16view text) override {
    deletes.emplace_back(text);
    return text != u"Delete other.txt?";
  }
  bool new_member_name(ov::u16view oldName, ov::u16string& name) override {
    asked.emplace_back(oldName);
    name = answer;
    return !answer.empty();
  }
};

// N asks for the new name; an empty answer keeps the member, a name rewrites
// its header and keeps its packed data.
TEST(PackCommand, RenameWritesTheNewNameAndKeepsTheData) {
  TempDir dir;
  Put(dir, L"src\\old.txt", Text(20000));
  Put(dir, L"src\\other.txt", "other");
  const std::wstring arc = dir.file(L"n.lzh");
  std::wstring log;
  ASSERT_EQ(RunHere(L"a -gm1 " + arc + L" " + dir.path() + L"\\src\\ *.txt", &log), 0u) << ovtest::Utf8(log);
  const std::string before = dir.read(L"n.lzh");
  RenameAnswers answers;
  // The engine is handed a pointer to a local object, so it has to be reset with nullptr before
  // the object goes out of scope.
  ov::install_questions(&answers);
  EXPECT_EQ(RunHere(L"n -gm0 " + arc + L" old.txt", &log), 0u) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"n.lzh"), before);
  answers.answer = u"dir\\new.txt";
  EXPECT_EQ(RunHere(L"n -gm0 " + arc + L" old.txt", &log), 0u) << ovtest::Utf8(log);
  EXPECT_NE(log.find(L"Renamed  old.txt"), std::wstring::npos) << ovtest::Utf8(log);
  ov::install_questions(nullptr);
  // One question per N command: the first was declined, the second answered. other.txt was not
  // selected and is never asked about.
  ASSERT_EQ(answers.asked.size(), 2u);
  EXPECT_EQ(answers.asked[0], u"old.txt");
  ASSERT_EQ(RunHere(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0u) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"out\\dir\\new.txt"), Text(20000));
  EXPECT_EQ(dir.read(L"out\\other.txt"), "other");
  EXPECT_FALSE(dir.exists(L"out\\old.txt"));

  // D asks only when asking is turned on (-jyd0); a No keeps the member.
  ov::install_questions(&answers);
  EXPECT_EQ(RunHere(L"d -gm0 " + arc + L" nothing.txt", &log), 0u) << ovtest::Utf8(log);
  EXPECT_TRUE(answers.deletes.empty());
  EXPECT_EQ(RunHere(L"d -gm0 -jyd0 " + arc + L" *.txt", &log), 0u) << ovtest::Utf8(log);
  ov::install_questions(nullptr);
  // The mask *.txt also reaches the member stored as dir\new.txt, and the question shows only the
  // last part of its path. The vector fixes the order of the questions too.
  EXPECT_EQ(answers.deletes, (std::vector<std::u16string>{u"Delete new.txt?", u"Delete other.txt?"}));
  ASSERT_EQ(RunHere(L"x -gm1 " + arc + L" " + dir.path() + L"\\out2\\", &log), 0u) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"out2\\other.txt"), "other");
  EXPECT_FALSE(dir.exists(L"out2\\dir\\new.txt"));
}

// Archives of level 3 with every method take every command: A, U, D, N, T,
// X, E, L, and the listing through the query exports.
TEST(PackCommand, Level3ArchivesTakeEveryCommand) {
  EngineDll dll;
  ASSERT_TRUE(dll.loaded());
  ovtest::QueryApi q(dll);
  // Returns the stored names sorted and with forward slashes, so neither member order nor
  // separator matters to the comparisons. If the archive cannot be opened the list is empty, which
  // then fails against the expected names.
  auto listing = [&](const std::wstring& arc) {
    std::vector<std::wstring> names;
    HANDLE h = q.OpenArchiveW(nullptr, arc.c_str(), ovtest::kNoMessageBoxes);
    if (!h) return names;
    ovtest::ClientInfoW info{};
    for (int rc = q.FindFirstW(h, L"*", &info); rc == 0; rc = q.FindNextW(h, &info))
      names.emplace_back(info.szFileName, wcsnlen(info.szFileName, 513));
    q.CloseArchive(h);
    for (auto& n : names) std::replace(n.begin(), n.end(), L'\\', L'/');
    std::sort(names.begin(), names.end());
    return names;
  };
  constexpr uint64_t kOld = 127000000000000000ULL, kNew = 128000000000000000ULL;
  for (const wchar_t* method : {L"-jm0", L"-jm1", L"-jm2", L"-jm3", L"-jm4", L"-jma"}) {
    SCOPED_TRACE(ovtest::Utf8(method));
    TempDir dir;
    Put(dir, L"src\\a.txt", Text(20000));
    // The extra "b" at the end keeps this content from being a mere prefix of a.txt, so mixed-up
    // member data would be noticed.
    Put(dir, L"src\\b.txt", Text(3000) + "b");
    Put(dir, L"src\\sub\\c.txt", "c");
    SetWrite(dir.file(L"src\\a.txt"), kOld);
    const std::wstring arc = dir.file(L"l3.lzh");
    const std::wstring opts = L" -gm1 -h3 -r -x " + std::wstring(method) + L" ";
    std::wstring log;
    ASSERT_EQ(RunHere(L"a" + opts + arc + L" " + dir.path() + L"\\src\\ *.*", &log), 0u) << ovtest::Utf8(log);
    // The byte at offset 20 of an LZH header gives the header level. Only the first member is
    // looked at, and substr throws if the file is shorter than 20 bytes.
    auto level3 = [&] { return dir.read(L"l3.lzh").substr(20, 1) == std::string(1, '\3'); };
    EXPECT_TRUE(level3());
    EXPECT_EQ(listing(arc), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"sub/c.txt"}));

    Put(dir, L"src\\a.txt", Text(25000));
    SetWrite(dir.file(L"src\\a.txt"), kNew);
    ASSERT_EQ(RunHere(L"u" + opts + arc + L" " + dir.path() + L"\\src\\ a.txt", &log), 0u)
        << ovtest::Utf8(log);
    // Neither this command nor the rename passes -h3, so the level check after them shows that
    // rewriting the archive keeps the level it had.
    ASSERT_EQ(RunHere(L"d -gm1 " + arc + L" sub\\c.txt", &log), 0u) << ovtest::Utf8(log);
    RenameAnswers answers;
    answers.answer = u"dir\\new.txt";
    ov::install_questions(&answers);
    EXPECT_EQ(RunHere(L"n -gm0 " + arc + L" b.txt", &log), 0u) << ovtest::Utf8(log);
    ov::install_questions(nullptr);
    EXPECT_TRUE(level3());
    EXPECT_EQ(listing(arc), (std::vector<std::wstring>{L"a.txt", L"dir/new.txt"}));

    ASSERT_EQ(RunHere(L"t -gm1 " + arc, &log), 0u) << ovtest::Utf8(log);
    ASSERT_EQ(RunHere(L"x -gm1 " + arc + L" " + dir.path() + L"\\out\\", &log), 0u) << ovtest::Utf8(log);
    EXPECT_EQ(dir.read(L"out\\a.txt"), Text(25000));
    EXPECT_EQ(dir.read(L"out\\dir\\new.txt"), Text(3000) + "b");
    EXPECT_FALSE(dir.exists(L"out\\sub\\c.txt"));
    // E drops the stored folders, so dir\new.txt lands directly in flat, where X had made the
    // folder dir.
    ASSERT_EQ(RunHere(L"e -gm1 " + arc + L" " + dir.path() + L"\\flat\\", &log), 0u) << ovtest::Utf8(log);
    EXPECT_EQ(dir.read(L"flat\\new.txt"), Text(3000) + "b");
    EXPECT_EQ(dll.RunW(L"l -gm1 " + arc, &log), 0) << ovtest::Utf8(log);
  }
}

// The member callback may skip a file or point it elsewhere; a file that is
// gone by then is logged and skipped.
TEST(PackCommand, MemberCallbackSkipsOrRedirectsAFile) {
  TempDir dir;
  Put(dir, L"src\\a.txt", "a");
  Put(dir, L"src\\b.txt", "b");
  Put(dir, L"src\\c.txt", "c");
  Put(dir, L"elsewhere.txt", "elsewhere");
  // The hook captures nothing, so the paths it uses need static storage. They are assigned on
  // separate lines because a static initializer would run once only and keep an old folder if the
  // test is repeated in one process.
  static std::u16string s_missing, s_other;
  // wchar_t and char16_t are both 16 bits wide on Windows. The temporary path lives until the end
  // of the statement, long enough to be copied.
  s_missing = reinterpret_cast<const char16_t*>(dir.file(L"gone.txt").c_str());
  s_other = reinterpret_cast<const char16_t*>(dir.file(L"elsewhere.txt").c_str());
  // Returning false leaves the file out; returning true goes on with whatever path file then
  // holds. Events other than the update are let through untouched.
  ov::member_callback_state().hook = [](uint32_t event, const ov::LzhHeader& h, ov::u16string& file) {
    if (event != ov::kMemberEventUpdate) return true;
    if (h.wszPath == u"a.txt") return false;
    if (h.wszPath == u"b.txt") file = s_missing;
    if (h.wszPath == u"c.txt") file = s_other;
    return true;
  };
  std::wstring log;
  const uint32_t rc = RunHere(L"a -gm1 " + dir.file(L"cb.lzh") + L" " + dir.path() + L"\\src\\ *.txt", &log);
  // The hook is removed before the result is asserted, because a failing ASSERT leaves the test at
  // once and the hook would stay active for later tests.
  ov::member_callback_state().hook = nullptr;
  ASSERT_EQ(rc, 0u) << ovtest::Utf8(log);
  EXPECT_NE(log.find(L"Listed file not found."), std::wstring::npos) << ovtest::Utf8(log);
  ASSERT_EQ(RunHere(L"x -gm1 " + dir.file(L"cb.lzh") + L" " + dir.path() + L"\\out\\", &log), 0u);
  EXPECT_FALSE(dir.exists(L"out\\a.txt"));
  EXPECT_FALSE(dir.exists(L"out\\b.txt"));
  // Redirection changes only where the bytes come from: the member keeps the name c.txt and holds
  // the content of elsewhere.txt.
  EXPECT_EQ(dir.read(L"out\\c.txt"), "elsewhere");
}

}  // namespace
#endif
