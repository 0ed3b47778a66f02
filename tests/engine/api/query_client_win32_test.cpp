// The query interface used the way a third-party front end uses it: only the
// exports, bound by name. Archives are made with the engine's header writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/query_archive.h"
#include "engine/api/query_client.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace ovtest {
namespace {

// Above 32 bits on purpose: the low 32 bits of 5368709120 are 1073741824, which is what the 32-bit
// size queries return.
constexpr uint64_t kFiveGiB = 5ull << 30;

// The tests below rely on this order and these sizes. Four names end in .txt, and the data lengths
// are 12, 3, 5, 3, 1, 3 and 10 bytes, so a changed or added member also changes the expected
// lists, counts and totals.
std::vector<TestMember> SampleMembers() {
  std::vector<TestMember> m(7);
  m[0].path = u"readme.txt", m[0].data = "hello readme";
  m[1].path = u"docs/a.txt", m[1].data = "aaa", m[1].attributes = 0x21;
  m[2].path = u"docs/sub/a.txt", m[2].data = "sub a";
  m[3].path = u"docs/b.doc", m[3].data = "bbb";
  m[4].path = u"with space.txt", m[4].data = " ";
  // MemberBytes patches the system id only into level 2 headers, so this member has to keep the
  // default level.
  m[5].path = u"plain.bin", m[5].data = "xyz", m[5].attributes = 0, m[5].fixedCrc = true, m[5].crc = 0xBEEF,
  m[5].osId = 'W';
  // The ten bytes are no real -lh5- stream. They serve to list a member whose original size
  // differs from its packed size, not to unpack it.
  m[6].path = u"big.iso", m[6].data = "0123456789", m[6].method = "-lh5-", m[6].originalSize = kFiveGiB;
  return m;
}

// Sets the last-write time alone; the null arguments leave the creation and access times as they
// are. FILE_WRITE_ATTRIBUTES is the access right SetFileTime needs.
void SetWriteTime(const std::wstring& path, uint64_t ft) {
  HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME t{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)};
  SetFileTime(h, nullptr, nullptr, &t);
  CloseHandle(h);
}

// The local MS-DOS date and time of a FILETIME, as the system computes them.
void DosOf(uint64_t ft, WORD* date, WORD* time) {
  // The result depends on the machine's time zone, so the tests compute it instead of writing it
  // down. MS-DOS times count in steps of two seconds; the test time ends in the even second 08 and
  // loses nothing.
  FILETIME utc{static_cast<DWORD>(ft), static_cast<DWORD>(ft >> 32)}, local;
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToDosDateTime(&local, date, time);
}

// Gives each test a loaded engine, its bound exports and a fresh sample archive with a known write
// time. The member order matters: api is built from dll, so dll must be constructed before it and
// destroyed after it.
class QueryClient : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test calls through an
    // export that was not found.
    ASSERT_TRUE(dll.loaded());
    ASSERT_EQ(api.missing, 0);
    dir.write(L"sample.lzh", ArchiveBytes(SampleMembers()));
    archive = dir.file(L"sample.lzh");
    // Has to follow the write, which would itself set the time to now.
    SetWriteTime(archive, kTestFileTime);
  }

  // Every name FindFirstW/FindNextW return for a wildcard list.
  std::vector<std::wstring> ListW(const std::wstring& wildcards, DWORD mode = kNoMessageBoxes) {
    std::vector<std::wstring> names;
    // The path is read from the fixture at call time, so a test can point archive at another file
    // and then list that one.
    HARC h = api.OpenArchiveW(nullptr, archive.c_str(), mode);
    EXPECT_NE(h, nullptr);
    if (!h) return names;
    ClientInfoW info;
    // Any nonzero result ends the loop, so a search stopped by an error looks like one that
    // reached its end. Tests that care about the code call FindNextW themselves.
    for (int rc = api.FindFirstW(h, wildcards.c_str(), &info); rc == 0; rc = api.FindNextW(h, &info))
      names.push_back(info.szFileName);
    EXPECT_EQ(api.CloseArchive(h), 0);
    return names;
  }

  EngineDll dll;
  QueryApi api{dll};
  TempDir dir;
  std::wstring archive;
};

using Names = std::vector<std::wstring>;

// Names are expected in archive order, not in the order of the patterns: "*.doc readme.txt" gives
// readme.txt first. A space separates patterns unless quotes hold the name together, and either
// slash works as the separator.
TEST_F(QueryClient, WildcardListsSelectMembers) {
  struct Case {
    const wchar_t* list;
    DWORD mode;
    Names expected;
  } cases[] = {
      {L"", kNoMessageBoxes,
       {L"readme.txt", L"docs/a.txt", L"docs/sub/a.txt", L"docs/b.doc", L"with space.txt", L"plain.bin", L"big.iso"}},
      {L"*.txt", kNoMessageBoxes, {L"readme.txt", L"docs/a.txt", L"docs/sub/a.txt", L"with space.txt"}},
      // 0x100: -r0 -p1, patterns see the whole path.
      {L"*.txt", kNoMessageBoxes | 0x100, {L"readme.txt", L"with space.txt"}},
      // A plain name that matched the whole path is used up: the search ends there.
      {L"docs/a.txt", kNoMessageBoxes, {L"docs/a.txt"}},
      {L"docs\\a.txt", kNoMessageBoxes, {L"docs/a.txt"}},
      {L"a.txt", kNoMessageBoxes, {L"docs/a.txt", L"docs/sub/a.txt"}},
      {L"\"with space.txt\"", kNoMessageBoxes, {L"with space.txt"}},
      {L"*.doc readme.txt", kNoMessageBoxes, {L"readme.txt", L"docs/b.doc"}},
      {L"nothing.here", kNoMessageBoxes, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ListW(c.list, c.mode), c.expected) << Utf8(c.list) << " mode " << c.mode;
}

TEST_F(QueryClient, OptionStringCountsForTheOpenOnly) {
  dir.write(L"sfx.exe", SfxFront(4000) + ArchiveBytes(SampleMembers()));
  const std::wstring sfx = dir.file(L"sfx.exe");
  // The archive starts 4000 bytes into the file, so the open fails under -gs1000 and succeeds
  // under -gs8000.
  EXPECT_EQ(api.OpenArchive2W(nullptr, sfx.c_str(), kNoMessageBoxes, L"-gs1000"), nullptr);
  EXPECT_EQ(api.Last(), 0x801B);
  HARC h = api.OpenArchive2W(nullptr, sfx.c_str(), kNoMessageBoxes, L"-gs8000 -p1");
  ASSERT_NE(h, nullptr);
  // The searches take the mode switches alone: -p1 no longer applies.
  int n = 0;
  for (int rc = api.FindFirstW(h, L"*.txt", nullptr); rc == 0; rc = api.FindNextW(h, nullptr)) ++n;
  // Four is the count of an ordinary "*.txt" search. Matching against the whole path would leave
  // only the two names at the root, readme.txt and "with space.txt".
  EXPECT_EQ(n, 4);
  EXPECT_EQ(api.CloseArchive(h), 0);
  // Address 8 is never mapped, so this non-null pointer cannot be read. The call must report
  // 0x804C instead of faulting.
  EXPECT_EQ(api.OpenArchive2W(nullptr, sfx.c_str(), kNoMessageBoxes, reinterpret_cast<LPCWSTR>(8)), nullptr);
  EXPECT_EQ(api.Last(), 0x804C);
}

TEST_F(QueryClient, ForceUseAllPathUnlessModeSaysOtherwise) {
  // Written while the engine is already loaded, so the searches must pick the setting up without a
  // reload. It is set back to 0 before the results are compared.
  SetEngineDword(L"OVLZH32", L"ForceUseAllPath", 1);
  Names all = ListW(L"*.txt", kNoMessageBoxes | 0x2);
  Names root = ListW(L"*.txt", kNoMessageBoxes);
  SetEngineDword(L"OVLZH32", L"ForceUseAllPath", 0);
  EXPECT_EQ(root, (Names{L"readme.txt", L"with space.txt"}));
  EXPECT_EQ(all.size(), 4u);
}

// Reads the members by two routes, the query functions for the current member and the structure
// the search fills, and requires both to agree with SampleMembers. It uses the narrow searches,
// with wide name queries as a cross-check.
TEST_F(QueryClient, ReadsEveryMemberProperty) {
  HARC h = api.OpenArchive(nullptr, Narrow(archive).c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  ClientInfo info;
  ASSERT_EQ(api.FindFirst(h, "", &info), 0);
  WORD date = 0, time = 0;
  DosOf(kTestFileTime, &date, &time);
  const std::vector<TestMember> members = SampleMembers();
  // The loop has no condition of its own: FindNext returning -1 ends it, and the index check there
  // proves that no member was left out. ASSERT_LT stops an archive with too many members before
  // members[i] runs past the end.
  for (size_t i = 0;; ++i) {
    ASSERT_LT(i, members.size());
    const TestMember& m = members[i];
    const std::string path = Narrow(std::wstring(m.path.begin(), m.path.end()));
    SCOPED_TRACE(path);
    char name[600];
    ASSERT_EQ(api.GetFileName(h, name, sizeof name), 0);
    EXPECT_EQ(std::string(name), path);
    EXPECT_EQ(std::string(info.szFileName), path);
    wchar_t wname[600];
    ASSERT_EQ(api.GetFileNameW(h, wname, 600), 0);
    EXPECT_EQ(std::wstring(wname), std::wstring(m.path.begin(), m.path.end()));
    char method[16];
    ASSERT_EQ(api.GetMethod(h, method, sizeof method), 0);
    EXPECT_STREQ(method, m.method ? m.method : "-lh0-");
    EXPECT_STREQ(info.szMode, method);

    const uint64_t original = m.method ? m.originalSize : m.data.size();
    EXPECT_EQ(api.GetOriginalSize(h), static_cast<DWORD>(original));
    // Last must directly follow the size query, since it reports that call. For big.iso the 32-bit
    // result is cut and the error is 0x804A; for the other members the error is 0.
    EXPECT_EQ(api.Last(), original >> 32 ? 0x804A : 0);
    ULONGLONG size64 = 0;
    EXPECT_TRUE(api.GetOriginalSizeEx(h, &size64));
    EXPECT_EQ(size64, original);
    EXPECT_TRUE(api.GetCompressedSizeEx(h, &size64));
    EXPECT_EQ(size64, m.data.size());
    EXPECT_EQ(api.GetCompressedSize(h), m.data.size());
    EXPECT_EQ(info.dwOriginalSize, static_cast<DWORD>(original));
    EXPECT_EQ(info.dwCompressedSize, m.data.size());
    // The ratio is packed size per thousand of the original, rounded down. A stored member gives
    // 1000, while big.iso gives 10 * 1000 / 5368709120 = 0. An original size of zero would
    // otherwise divide by zero.
    const WORD ratio = original ? static_cast<WORD>(m.data.size() * 1000 / original) : 0;
    EXPECT_EQ(api.GetRatio(h), ratio);
    EXPECT_EQ(info.wRatio, ratio);

    const DWORD crc = api.GetCRC(h);
    // For members without a fixed value this only checks that both routes agree; plain.bin pins
    // the number itself.
    EXPECT_EQ(info.dwCRC, crc);
    if (m.fixedCrc) {
      EXPECT_EQ(crc, 0xBEEFu);
    }
    EXPECT_EQ(crc >> 16, 0u);
    EXPECT_EQ(api.GetAttribute(h), static_cast<int>(m.attributes));
    EXPECT_EQ(api.GetAttributes(h), static_cast<int>(m.attributes));
    // Bit 0x20 shows as A in the first place and bit 0x01 turns the final W into R, so 0x21 gives
    // "A--R" and 0 gives "---W".
    EXPECT_STREQ(info.szAttribute, m.attributes == 0x21 ? "A--R" : m.attributes == 0 ? "---W" : "A--W");
    const UINT os = m.osId == 'W' ? 18 : 0;
    EXPECT_EQ(api.GetOSType(h), os);
    EXPECT_EQ(info.uOSType, os);
    EXPECT_EQ(info.uFlag, 0u);

    EXPECT_EQ(api.GetDate(h), date);
    EXPECT_EQ(api.GetTime(h), time);
    EXPECT_EQ(info.wDate, date);
    EXPECT_EQ(info.wTime, time);
    // Seconds since 1970, the first term in the formula for kTestFileTime; the Ex variant returns
    // the same moment as a FILETIME.
    EXPECT_EQ(api.GetWriteTime(h), 1614834368u);
    FILETIME ft{};
    EXPECT_TRUE(api.GetWriteTimeEx(h, &ft));
    EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, kTestFileTime);
    EXPECT_TRUE(api.GetCreateTimeEx(h, &ft));
    EXPECT_TRUE(api.GetAccessTimeEx(h, &ft));
    EXPECT_NE(api.GetCreateTime(h), 0xFFFFFFFFu);
    EXPECT_NE(api.GetAccessTime(h), 0xFFFFFFFFu);

    const int rc = api.FindNext(h, &info);
    if (rc == -1) {
      EXPECT_EQ(i + 1, members.size());
      break;
    }
    ASSERT_EQ(rc, 0);
  }
  EXPECT_EQ(api.CloseArchive(h), 0);
}

TEST_F(QueryClient, ArchivePropertiesAndTotals) {
  HARC h = api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  wchar_t name[600];
  ASSERT_EQ(api.GetArcFileNameW(h, name, 600), 0);
  // Compared without regard to case, because Windows file names may come back in a different case.
  EXPECT_EQ(lstrcmpiW(name, archive.c_str()), 0) << Utf8(name);
  char narrowName[600];
  ASSERT_EQ(api.GetArcFileName(h, narrowName, sizeof narrowName), 0);
  EXPECT_EQ(Widen(narrowName), std::wstring(name));
  const std::string bytes = dir.read(L"sample.lzh");
  EXPECT_EQ(api.GetArcFileSize(h), bytes.size());
  ULONGLONG v = 0;
  EXPECT_TRUE(api.GetArcFileSizeEx(h, &v));
  EXPECT_EQ(v, bytes.size());
  WORD date = 0, time = 0;
  DosOf(kTestFileTime, &date, &time);
  EXPECT_EQ(api.GetArcDate(h), date);
  EXPECT_EQ(api.GetArcTime(h), time);
  FILETIME ft{};
  EXPECT_TRUE(api.GetArcWriteTimeEx(h, &ft));
  EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, kTestFileTime);
  EXPECT_TRUE(api.GetArcCreateTimeEx(h, &ft));
  EXPECT_TRUE(api.GetArcAccessTimeEx(h, &ft));
  EXPECT_EQ(api.GetArcOSType(h), 0);
  EXPECT_EQ(api.IsSFXFile(h), 0);

  // Totals need a search; the member queries need a current member.
  EXPECT_EQ(api.GetArcOriginalSize(h), 0xFFFFFFFFu);
  // Before the first search the 32-bit total returns 0xFFFFFFFF, and this error code tells that
  // from a real size.
  EXPECT_EQ(api.Last(), 0x8022);
  EXPECT_EQ(api.GetArcRatio(h), 0xFFFF);
  EXPECT_FALSE(api.GetArcReadSizeEx(h, &v));
  char member[64];
  EXPECT_EQ(api.GetFileName(h, member, sizeof member), 0x8022);
  DWORD sys = 0;
  EXPECT_EQ(api.Last(&sys), 0x8022);
  // 87 is ERROR_INVALID_PARAMETER, the system error that accompanies the engine's own code.
  EXPECT_EQ(sys, 87u);
  EXPECT_EQ(api.FindNext(h, nullptr), 0x8022);

  ASSERT_EQ(api.FindFirst(h, "*.txt", nullptr), 0);
  // The totals cover only the matches reached so far: after the first hit they hold readme.txt's
  // 12 bytes, stored and therefore at ratio 1000.
  EXPECT_EQ(api.GetArcOriginalSize(h), 12u);
  EXPECT_EQ(api.GetArcRatio(h), 1000);
  // Starts at 1 because FindFirst has already delivered a match.
  int found = 1;
  while (api.FindNext(h, nullptr) == 0) ++found;
  EXPECT_EQ(found, 4);
  // After the end: no current member, the totals stay.
  EXPECT_EQ(api.GetFileName(h, member, sizeof member), 0x8022);
  EXPECT_EQ(api.FindNext(h, nullptr), 0x8022);
  // The totals count the four .txt members only, 21 bytes, although the search also read past the
  // others.
  EXPECT_EQ(api.GetArcOriginalSize(h), 12u + 3 + 5 + 1);
  EXPECT_EQ(api.GetArcCompressedSize(h), 12u + 3 + 5 + 1);
  EXPECT_TRUE(api.GetArcReadSizeEx(h, &v));
  EXPECT_EQ(v, bytes.size() - 1);  // the end mark's position
  EXPECT_EQ(api.GetArcReadSize(h), bytes.size() - 1);

  // A new search starts again from the first member; the 5 GiB member makes
  // the 32-bit total too small.
  ASSERT_EQ(api.FindFirst(h, "", nullptr), 0);
  while (api.FindNext(h, nullptr) == 0) {
  }
  EXPECT_TRUE(api.GetArcOriginalSizeEx(h, &v));
  EXPECT_EQ(v, kFiveGiB + 12 + 3 + 5 + 3 + 1 + 3);
  // The exact total is 5368709120 + 27 = 5368709147, so the 32-bit query returns its low part,
  // 1073741851, and sets 0x804A.
  EXPECT_EQ(api.GetArcOriginalSize(h), static_cast<DWORD>(v));
  EXPECT_EQ(api.Last(), 0x804A);
  EXPECT_TRUE(api.GetArcCompressedSizeEx(h, &v));
  // Here big.iso counts with its 10 packed bytes: 27 + 10 = 37.
  EXPECT_EQ(v, 12u + 3 + 5 + 3 + 1 + 3 + 10);
  EXPECT_EQ(api.CloseArchive(h), 0);
}

// An open handle makes the engine busy for further opens, commands, checks, counts and memory
// extraction alike. They differ in how they say so: null, 0x801F, FALSE or -1.
TEST_F(QueryClient, OneHandleAtATimeAndNoCommandWhileOpen) {
  HARC h = api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(api.GetRunning());
  EXPECT_EQ(api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes), nullptr);
  DWORD sys = 0;
  EXPECT_EQ(api.Last(&sys), 0x801F);
  // 170 is ERROR_BUSY.
  EXPECT_EQ(sys, 170u);
  EXPECT_EQ(dll.RunW(L"L -gm1 " + archive), 0x801F);
  EXPECT_EQ(api.CheckArchiveW(archive.c_str(), 0), FALSE);
  EXPECT_EQ(api.Last(), 0x801F);
  EXPECT_EQ(api.GetFileCountW(archive.c_str()), -1);
  BYTE buf[16];
  EXPECT_EQ(api.ExtractMemW(nullptr, (archive + L" readme.txt").c_str(), buf, sizeof buf, nullptr, nullptr, nullptr),
            0x801F);

  // Only the handle that was returned is accepted.
  EXPECT_EQ(api.CloseArchive(reinterpret_cast<HARC>(reinterpret_cast<UINT_PTR>(h) + 8)), 0x8021);
  EXPECT_EQ(api.CloseArchive(nullptr), 0x8021);
  EXPECT_EQ(api.Last(&sys), 0x8021);
  EXPECT_EQ(sys, 87u);
  EXPECT_EQ(api.FindFirstW(nullptr, L"", nullptr), 0x8021);
  EXPECT_EQ(api.GetArcOSType(reinterpret_cast<HARC>(0x12345678)), -1);

  EXPECT_EQ(api.CloseArchive(h), 0);
  EXPECT_FALSE(api.GetRunning());
  // A handle value is dead once closed; a second close is refused like a handle that was never
  // given out.
  EXPECT_EQ(api.CloseArchive(h), 0x8021);
  EXPECT_EQ(api.GetArcFileSize(h), 0xFFFFFFFFu);
  // The same command that was refused above now runs, so closing has released the engine.
  EXPECT_EQ(dll.RunW(L"L -gm1 " + archive), 0);
}

TEST_F(QueryClient, OpenFailuresReturnNullWithTheReason) {
  // The text contains a method signature on purpose: finding "-lh5-" alone must not be enough to
  // take a file for an archive.
  dir.write(L"text.lzh", "no archive here, only the word -lh5- in text");
  struct Case {
    std::wstring name;
    int error;
  } cases[] = {
      {dir.file(L"missing.lzh"), 0x8018},
      {dir.file(L"text.lzh"), 0x801B},
      {L"", 0x8018},
      {L"\"" + archive + L"\"", 0},  // quotes around the name are taken off
  };
  for (const Case& c : cases) {
    HARC h = api.OpenArchiveW(nullptr, c.name.c_str(), kNoMessageBoxes);
    // An error of 0 in the table stands for a successful open, which must also leave the last
    // error at 0.
    EXPECT_EQ(h != nullptr, c.error == 0) << Utf8(c.name);
    EXPECT_EQ(api.Last(), c.error) << Utf8(c.name);
    if (h) {
      EXPECT_EQ(api.CloseArchive(h), 0);
    }
  }
  EXPECT_EQ(api.OpenArchiveW(nullptr, nullptr, kNoMessageBoxes), nullptr);
  EXPECT_EQ(api.Last(), 0x804C);

  // Message boxes are on unless the mode turns them off; the report names the open.
  MessageBoxCatcher catcher;
  // The catcher has to exist before this call, because mode 0 lets the failed open show a box that
  // would otherwise wait for a user.
  EXPECT_EQ(api.OpenArchiveW(nullptr, dir.file(L"text.lzh").c_str(), 0), nullptr);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_NE(catcher.boxes[0].caption.find(L"OvLzhOpenArchive"), std::wstring::npos) << Utf8(catcher.boxes[0].caption);
  EXPECT_FALSE(api.GetRunning());
}

TEST_F(QueryClient, RelativeNameAndSelfExtractorStyle) {
  dir.write(L"sfx.exe", SfxFront(4000) + ArchiveBytes(SampleMembers()));
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  SetCurrentDirectoryW(dir.path().c_str());
  HARC h = api.OpenArchiveW(nullptr, L"sfx.exe", kNoMessageBoxes);
  // Restored before the assertion, so that a failed open does not leave the process in the
  // temporary directory. The name query below must still give the full path, so it cannot depend
  // on the current directory at that time.
  SetCurrentDirectoryW(cwd);
  ASSERT_NE(h, nullptr);
  wchar_t name[600];
  ASSERT_EQ(api.GetArcFileNameW(h, name, 600), 0);
  EXPECT_EQ(lstrcmpiW(name, dir.file(L"sfx.exe").c_str()), 0) << Utf8(name);
  // 301 is the style that belongs to the mark SfxFront writes at offset 6.
  EXPECT_EQ(api.IsSFXFile(h), 301);
  ClientInfoW info;
  ASSERT_EQ(api.FindFirstW(h, L"plain.bin", &info), 0);
  EXPECT_STREQ(info.szFileName, L"plain.bin");
  EXPECT_STREQ(info.szAttribute, L"---W");
  EXPECT_STREQ(info.szMode, L"-lh0-");
  EXPECT_EQ(info.uOSType, 18u);
  EXPECT_EQ(api.CloseArchive(h), 0);
}

// Three ways an archive can go wrong, each with its own ending: a damaged header in the middle, a
// last member cut short, and no end mark.
TEST_F(QueryClient, DamagedHeadersAndMissingEndMark) {
  std::vector<TestMember> m(3);
  for (int i = 0; i < 3; ++i) {
    m[i].path = std::u16string(u"m") + static_cast<char16_t>(u'0' + i) + u".txt";
    m[i].data = "data";
    // In a level 0 header the checksum is the second byte, which is where the damage below is
    // placed.
    m[i].level = 0;
  }
  std::string bytes = ArchiveBytes(m);
  const size_t second = MemberBytes(m[0]).size();
  // The second member starts where the first one's bytes end. XOR with a nonzero value is certain
  // to change the checksum.
  bytes[second + 1] ^= 0x55;  // the second header's checksum
  dir.write(L"damaged.lzh", bytes);
  dir.write(L"noend.lzh", ArchiveBytes(m, false));
  archive = dir.file(L"damaged.lzh");

  // Without -jc1 the damage ends the search with its error; with it the
  // damaged header is skipped.
  HARC h = api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(api.FindFirstW(h, L"", nullptr), 0);
  EXPECT_EQ(api.FindNextW(h, nullptr), 0x8016);
  // The error has ended the search, so a further call finds none in progress and gets 0x8022
  // instead of the damage again.
  EXPECT_EQ(api.FindNextW(h, nullptr), 0x8022);
  EXPECT_EQ(api.CloseArchive(h), 0);
  EXPECT_EQ(ListW(L"", kNoMessageBoxes | 0x8000000), (Names{L"m0.txt", L"m2.txt"}));
  // The skipped header shows the box the command driver shows.
  {
    // Lives in its own block so that it is gone before the rest of the test runs. One damaged
    // header must give exactly one box.
    MessageBoxCatcher catcher;
    EXPECT_EQ(ListW(L"", 0x8000000), (Names{L"m0.txt", L"m2.txt"}));
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].caption, L"Bad Header");
    EXPECT_EQ(catcher.boxes[0].text, L"[" + archive + L"]\r\nHeader is damaged.\r\nSkip this Header.\r\n");
  }

  // A last member cut short ends the search with 0x8042, as it ends a command.
  std::string cut = ArchiveBytes(m, false);
  // Removes the last of the third member's four data bytes and leaves its header whole. All three
  // members are therefore still found, and the error appears only when the search moves on past
  // the third.
  cut.pop_back();
  dir.write(L"cut.lzh", cut);
  archive = dir.file(L"cut.lzh");
  h = api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(api.FindFirstW(h, L"", nullptr), 0);
  ASSERT_EQ(api.FindNextW(h, nullptr), 0);
  ASSERT_EQ(api.FindNextW(h, nullptr), 0);
  EXPECT_EQ(api.FindNextW(h, nullptr), 0x8042);
  EXPECT_EQ(api.CloseArchive(h), 0);

  // A missing end mark ends the listing normally and stays the last error.
  archive = dir.file(L"noend.lzh");
  h = api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  int n = 0;
  for (int rc = api.FindFirstW(h, L"", nullptr); rc == 0; rc = api.FindNextW(h, nullptr)) ++n;
  EXPECT_EQ(n, 3);
  // The three members alone would not show the missing mark; only the last error does.
  EXPECT_EQ(api.Last(), 0x8045);
  EXPECT_EQ(api.CloseArchive(h), 0);
}

// Share mode 0 makes the open fail while another handle holds the file for reading or writing,
// even one in the same process. The probe closes its own handle at once so that it does not get in
// the way of later calls. A missing file also gives false.
bool OpenExclusively(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  CloseHandle(f);
  return true;
}

TEST_F(QueryClient, ArchiveStaysOpenWhileTheHandleIs) {
  HARC h = api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes);
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(OpenExclusively(archive));
  EXPECT_EQ(api.CloseArchive(h), 0);
  EXPECT_TRUE(OpenExclusively(archive));
}

// AlwaysOpen 0 (read when the library is loaded): the archive is closed
// between calls and opened again by each search call.
TEST(QueryClientSettings, AlwaysOpenOffClosesTheArchiveBetweenCalls) {
  // Does not use the fixture, which would load the library before the setting is written. The
  // inner block unloads the library again before the setting is changed back.
  TempDir dir;
  dir.write(L"sample.lzh", ArchiveBytes(SampleMembers()));
  const std::wstring archive = dir.file(L"sample.lzh");
  SetEngineDword(L"OVLZH32", L"AlwaysOpen", 0);
  {
    EngineDll dll;
    QueryApi api(dll);
    HARC h = api.OpenArchiveW(nullptr, archive.c_str(), kNoMessageBoxes);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(OpenExclusively(archive));
    EXPECT_EQ(api.FindFirstW(h, L"docs/b.doc", nullptr), 0);
    // The search call had to open the file to find the member, so this shows that it closed it
    // again before returning.
    EXPECT_TRUE(OpenExclusively(archive));
    EXPECT_EQ(api.FindNextW(h, nullptr), -1);
    EXPECT_EQ(api.CloseArchive(h), 0);
  }
  SetEngineDword(L"OVLZH32", L"AlwaysOpen", 1);
}

TEST_F(QueryClient, CheckArchiveAndFileCount) {
  dir.write(L"sfx.exe", SfxFront(4000) + ArchiveBytes(SampleMembers()));
  // With 140000 bytes in front, the archive is missed by mode 0 and found by mode 1, while the
  // 4000 bytes of sfx.exe are within reach of mode 0.
  dir.write(L"far.exe", SfxFront(140000) + ArchiveBytes(SampleMembers()));
  dir.write(L"text.lzh", "no archive here, only the word -lh5- in text");
  struct Case {
    const wchar_t* file;
    int mode;
    int expected;
  } cases[] = {
      {L"sample.lzh", 0, 1},     {L"sample.lzh", 1, 1},      {L"sample.lzh", 8, 1},
      {L"sfx.exe", 0, 1},        {L"sfx.exe", 8, 0x8000 + 301}, {L"far.exe", 0, 0},
      {L"far.exe", 1, 1},        {L"text.lzh", 1, 0},        {L"missing.lzh", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(api.CheckArchiveW(dir.file(c.file).c_str(), c.mode), c.expected) << Utf8(c.file) << " " << c.mode;
    EXPECT_EQ(api.CheckArchive(Narrow(dir.file(c.file)).c_str(), c.mode), c.expected) << Utf8(c.file);
  }
  EXPECT_EQ(api.CheckArchiveW((L"\"" + dir.file(L"sample.lzh") + L"\"").c_str(), 0), 1);
  // A quote inside the name would let the name carry switches of its own.
  EXPECT_EQ(api.CheckArchiveW((dir.file(L"sample.lzh") + L"\" -gs100 \"x").c_str(), 1), 0);
  EXPECT_EQ(api.CheckArchiveW(L"", 0), 0);
  EXPECT_EQ(api.CheckArchiveW(nullptr, 0), 0);
  EXPECT_EQ(api.GetFileCountW(archive.c_str()), 7);
  // Counting reaches the far archive that the mode 0 check does not find.
  EXPECT_EQ(api.GetFileCount(Narrow(dir.file(L"far.exe")).c_str()), 7);
  EXPECT_EQ(api.GetFileCountW(dir.file(L"text.lzh").c_str()), -1);
  // Checks and counts must not leave the engine marked as busy.
  EXPECT_FALSE(api.GetRunning());
}

}  // namespace
}  // namespace ovtest
