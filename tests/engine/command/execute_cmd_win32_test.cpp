// The command driver: the member walk, header errors, and the temporary
// archive and write-back of the commands that change an archive.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jlha_archives.h"
#include "support/engine_dll.h"
#include "support/gui.h"

#ifdef OV_ENGINE_LINKED
#include "support/engine_in_process.h"
#include "engine/base/call_state.h"
#include "engine/command/command_main_win32.h"
#include "engine/command/current_member.h"
#include "engine/base/error_codes.h"
#include "engine/command/execute_cmd_win32.h"
#include "engine/base/fatal_error.h"
#include "engine/command/settings_win32.h"
#include "engine/ops/dir_search_win32.h"
#include "engine/ops/file_object_win32.h"
#include "engine/ops/member_copy_win32.h"
#include "engine/ops/member_ops.h"
#endif

namespace {

using ovtest::EngineDll;
using ovtest::TempDir;

// Bitwise CRC-16, low bit first, starting at 0 and with no final inversion. For the single byte
// 0x01 the register goes 0xA001, 0xF001, 0xD801 and so on, and ends at 0xC0C1 after eight steps.
uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char b : data) {
    crc ^= b;
    for (int k = 0; k < 8; ++k)
      crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// A level-0 member stored with -lh0-, with its data CRC; dosTime is the DOS
// date (high 16 bits) and time (low 16 bits).
std::string StoredMember(const std::string& name, const std::string& data, uint32_t dosTime = 0x5A6B3C21) {
  std::string h;
  // Header length without the first two bytes: 5 for the method, 12 for sizes and time, 3 single
  // bytes, the name and 2 for the CRC. For "a.txt" that is 22 + 5 = 27, and the header takes 29
  // bytes in the file.
  h += static_cast<char>(22 + name.size());
  // Holds the place of the checksum, which can be computed only when the rest of the header is
  // there.
  h += '\0';
  h += "-lh0-";
  // Writes the low byte first: put(0x5A6B3C21, 4) appends 21 3C 6B 5A.
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) h += static_cast<char>(v >> (8 * i));
  };
  // Packed size and original size, equal because the data are stored as they are.
  put(static_cast<uint32_t>(data.size()), 4);
  put(static_cast<uint32_t>(data.size()), 4);
  put(dosTime, 4);
  // Attribute byte, followed by the header level, 0.
  h += '\x20';
  h += '\0';
  h += static_cast<char>(name.size());
  h += name;
  put(Crc16(data), 2);
  // Adds up the header bytes from offset 2 on and keeps the low 8 bits. It must come after the CRC
  // is appended, since the CRC bytes are part of the sum.
  unsigned sum = 0;
  for (size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
  h[1] = static_cast<char>(sum);
  return h + data;
}

// The data lengths, 10 bytes here, 18 in kB and 7 in kC, return as byte counts in the walk test
// further down.
const std::string kA = StoredMember("a.txt", "alpha data");
const std::string kB = StoredMember("b.txt", "bravo data, longer", 0x5B6C4D22);
const std::string kC = StoredMember("c.txt", "charlie");
// A zero where the next header's length byte would be ends the archive.
const std::string kEnd(1, '\0');
const std::string kPrefix = "STUB" + std::string(60, '\x90');  // bytes in front of the first header
const std::string kTrailer = "TRAILING BYTES";                 // bytes after the end mark


struct Times {
  FILETIME creation{}, write{};
};

Times GetTimes(const std::wstring& path) {
  Times t;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, &t.creation, nullptr, &t.write);
  CloseHandle(h);
  return t;
}

// Opens the file with no sharing, so it must not be open elsewhere. The null argument to
// SetFileTime leaves the last access time as it is.
void SetTimes(const std::wstring& path, uint64_t creation, uint64_t write) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME c{static_cast<DWORD>(creation), static_cast<DWORD>(creation >> 32)};
  FILETIME w{static_cast<DWORD>(write), static_cast<DWORD>(write >> 32)};
  SetFileTime(h, &c, nullptr, &w);
  CloseHandle(h);
}

// Joins the two halves into one number, so that times can be compared and printed by the test
// macros.
uint64_t U64(const FILETIME& f) { return (uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; }

constexpr uint64_t kOldCreation = 126000000000000000ULL;  // 2000
constexpr uint64_t kOldWrite = 127000000000000000ULL;     // 2003

// Whether this system keeps a creation time that is set (Wine on Linux does not).
bool CreationTimesKept() {
  TempDir d;
  d.write(L"t", "t");
  SetTimes(d.file(L"t"), kOldCreation, kOldWrite);
  return U64(GetTimes(d.file(L"t")).creation) == kOldCreation;
}

bool Has(const std::wstring& log, const std::wstring& part) { return log.find(part) != std::wstring::npos; }

// ---------------------------------------------------------------------------
// Through the library

TEST(ExecuteCmd, CommandsThatChangeNothingLeaveTheArchiveAsItWas) {
  TempDir dir, work;
  const std::string bytes = kPrefix + kA + kB + kEnd + kTrailer;
  // %A becomes the archive path and %W the work directory with a trailing backslash. Some lines
  // name a.txt, which is in the archive, and others match nothing; all must return 0 and leave
  // bytes and times alone.
  const wchar_t* lines[] = {
      L"d -gm1 -w%W %A nomatch.txt", L"d -gm1 %A nomatch.txt", L"d -gm1 -w0 %A nomatch.txt",
      L"m -gm1 -w%W %A a.txt",       L"f -gm1 -w%W %A a.txt",  L"c -gm1 -w%W %A a.txt",
      L"j -gm1 -w%W %A a.txt",       L"y -gm1 -w%W %A a.txt",  L"a -gm1 -w%W %A nofile.txt",
      L"u -gm1 -w%W %A nofile.txt",  L"s -gm1 -w%W %A",
  };
  EngineDll dll;
  for (const wchar_t* pattern : lines) {
    // Written afresh for each command, so that a change made by one cannot spoil or hide the
    // result of the next.
    dir.write(L"x.lzh", bytes);
    SetTimes(dir.file(L"x.lzh"), kOldCreation, kOldWrite);
    std::wstring line = pattern, log;
    line.replace(line.find(L"%A"), 2, dir.file(L"x.lzh"));
    // Not every line has %W, and replace with npos as its position would throw.
    if (line.find(L"%W") != std::wstring::npos) line.replace(line.find(L"%W"), 2, work.path() + L"\\");
    SCOPED_TRACE(ovtest::Utf8(line));
    EXPECT_EQ(dll.RunW(line, &log), 0) << ovtest::Utf8(log);
    EXPECT_EQ(dir.read(L"x.lzh"), bytes);
    Times t = GetTimes(dir.file(L"x.lzh"));
    if (CreationTimesKept()) {
      EXPECT_EQ(U64(t.creation), kOldCreation);
    }
    EXPECT_EQ(U64(t.write), kOldWrite);
    // Nothing beside the archive: a temporary archive left in either directory would show up in
    // these two checks.
    EXPECT_EQ(ovtest::DirectoryNames(dir.path()), std::vector<std::wstring>{L"x.lzh"});
    EXPECT_TRUE(ovtest::DirectoryNames(work.path()).empty());
  }
}

// The archive name does not exist yet and no file matches, so not even an empty archive may
// appear.
TEST(ExecuteCmd, AddingNothingToANewNameMakesNoFile) {
  TempDir dir, work;
  EngineDll dll;
  EXPECT_EQ(dll.RunW(L"a -gm1 -w" + work.path() + L"\\ " + dir.file(L"new.lzh") + L" nofile.txt"), 0);
  EXPECT_TRUE(ovtest::DirectoryNames(dir.path()).empty());
  EXPECT_TRUE(ovtest::DirectoryNames(work.path()).empty());
}

TEST(ExecuteCmd, LogHeadersNameTheArchive) {
  TempDir dir;
  dir.write(L"x.lzh", kPrefix + kA + kEnd);
  const std::wstring arc = dir.file(L"x.lzh");
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"d -gm1 " + arc + L" nomatch.txt", &log), 0);
  // rfind with position 0 looks at the start of the log only, so this checks a prefix and not just
  // that the text occurs somewhere.
  EXPECT_EQ(log.rfind(L"\r\nExtracting from archive : " + arc + L"\r\n\r\n", 0), 0u) << ovtest::Utf8(log);
  EXPECT_EQ(dll.RunW(L"t -gm1 " + arc + L" nomatch.txt", &log), 0);
  // The 64 bytes of kPrefix bring up this note with T, between the header and the rest of the log.
  const std::wstring note = L"note : Extra Data preceeding the first header.\r\n\r\n";
  EXPECT_EQ(log.rfind(L"\r\nTesting archive : " + arc + L"\r\n\r\n" + note, 0), 0u)
      << ovtest::Utf8(log);
  EXPECT_EQ(dll.RunW(L"l -gm1 " + arc, &log), 0);
  EXPECT_EQ(log, L"\r\n");  // no header; the empty line after each archive
}

TEST(ExecuteCmd, EndMarkErrorsAreReportedAndCleared) {
  TempDir dir;
  dir.write(L"noend.lzh", kA + kB);
  // A single stray byte where a header or the zero end mark is expected.
  dir.write(L"badend.lzh", kA + kB + "Z");
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"l -gm1 " + dir.file(L"noend.lzh"), &log), 0);
  EXPECT_TRUE(Has(log, L"No end mark. (on execute_cmd (gethdr)) : '" + dir.file(L"noend.lzh") + L"'"))
      << ovtest::Utf8(log);
  DWORD sys = 0;
  // The command returned 0, yet the number of the end-mark error can still be asked for
  // afterwards.
  EXPECT_EQ(dll.LastError(&sys), 0x8045);
  EXPECT_EQ(dll.RunW(L"l -gm1 " + dir.file(L"badend.lzh"), &log), 0);
  EXPECT_TRUE(Has(log, L"Invalid end mark.")) << ovtest::Utf8(log);
  // With message boxes the end-mark error is shown as well.
  ovtest::MessageBoxCatcher catcher;
  EXPECT_EQ(dll.RunW(L"l " + dir.file(L"noend.lzh")), 0);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"OVLZH32 Error report (on execute_cmd (gethdr))");
  EXPECT_EQ(catcher.boxes[0].text, L"No end mark. : '" + dir.file(L"noend.lzh") + L"'");
}

TEST(ExecuteCmd, DamagedHeaderEndsTheCommandUnlessSkipped) {
  TempDir dir;
  std::string bad = kB;
  bad[1] ^= 0x55;  // header checksum
  // The good member behind the damaged one gives the walk something to reach when the header is
  // skipped.
  const std::string bytes = kA + bad + kC + kEnd;
  dir.write(L"x.lzh", bytes);
  const std::wstring arc = dir.file(L"x.lzh");
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"l -gm1 " + arc, &log), 0x8016);
  EXPECT_TRUE(Has(log, L"Header CRC error. (on execute_cmd (gethdr)) : '" + arc + L"'")) << ovtest::Utf8(log);
  // A modifying command puts the archive back.
  EXPECT_EQ(dll.RunW(L"d -gm1 -w0 " + arc + L" a.txt", &log), 0x8016);
  // The bytes are the same and no other file is left, so the temporary archive of the failed
  // command is gone as well.
  EXPECT_EQ(dir.read(L"x.lzh"), bytes);
  EXPECT_EQ(ovtest::DirectoryNames(dir.path()), std::vector<std::wstring>{L"x.lzh"});
  // Skipped: the error line, then the walk goes on; the box says so.
  EXPECT_EQ(dll.RunW(L"l -gm1 -jc1 " + arc, &log), 0);
  EXPECT_TRUE(Has(log, L"Header CRC error.")) << ovtest::Utf8(log);
  ovtest::MessageBoxCatcher catcher;
  EXPECT_EQ(dll.RunW(L"l -jc1 " + arc), 0);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  EXPECT_EQ(catcher.boxes[0].caption, L"Bad Header");
  EXPECT_EQ(catcher.boxes[0].text, L"[" + arc + L"]\r\nHeader is damaged.\r\nSkip this Header.\r\n");
}

// A damaged first header is a damaged member, not data in front of the
// archive: the command ends with its error unless -jc skips it, and the
// archive check fails.
TEST(ExecuteCmd, DamagedFirstHeaderIsNotTakenForDataInFront) {
  TempDir dir;
  std::string bad = kA;
  // Offset 22 is the first name byte of a level-0 header: 'a' (0x61) becomes 0x60, and the sum no
  // longer matches the checksum in byte 1.
  bad[22] ^= 0x01;  // one bit of the name
  dir.write(L"x.lzh", bad + kB + kC + kEnd);
  const std::wstring arc = dir.file(L"x.lzh");
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"x -gm1 " + arc + L" " + dir.path() + L"\\o1\\", &log), 0x8016) << ovtest::Utf8(log);
  EXPECT_TRUE(Has(log, L"Header CRC error. (on execute_cmd (gethdr)) : '" + arc + L"'")) << ovtest::Utf8(log);
  EXPECT_EQ(dll.RunW(L"t -gm1 " + arc, &log), 0x8016) << ovtest::Utf8(log);
  // The note would mean that the walk had passed over the damaged header as leading data and
  // started at b.txt.
  EXPECT_FALSE(Has(log, L"Extra Data")) << ovtest::Utf8(log);
  // Skipped: reported, and the walk goes on with the next member.
  EXPECT_EQ(dll.RunW(L"x -gm1 -jc1 " + arc + L" " + dir.path() + L"\\o2\\", &log), 0) << ovtest::Utf8(log);
  EXPECT_TRUE(Has(log, L"Header CRC error.")) << ovtest::Utf8(log);
  EXPECT_EQ(ovtest::DirectoryNames(dir.file(L"o2")), (std::vector<std::wstring>{L"b.txt", L"c.txt"}));
  auto check = dll.fn<BOOL(WINAPI*)(LPCWSTR, int)>("OvLzhCheckArchiveW");
  for (int mode = 0; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_FALSE(check(arc.c_str(), mode));
  }
  // The handle search meets it too.
  auto open = dll.fn<HANDLE(WINAPI*)(HWND, LPCWSTR, DWORD)>("OvLzhOpenArchiveW");
  auto first = dll.fn<int(WINAPI*)(HANDLE, LPCWSTR, void*)>("OvLzhFindFirstW");
  auto close = dll.fn<int(WINAPI*)(HANDLE)>("OvLzhCloseArchive");
  HANDLE h = open(nullptr, arc.c_str(), 0x800000);  // no message boxes
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> info(1090);
  EXPECT_EQ(first(h, L"*", info.data()), 0x8016);
  close(h);
  // Deleting with -jc keeps neither the damaged header nor its data.
  EXPECT_EQ(dll.RunW(L"d -gm1 -jc1 " + arc + L" c.txt", &log), 0) << ovtest::Utf8(log);
  // Compare SkippedDamagedHeaderWalksOn, where nothing is deleted and the damaged member stays in
  // the file. Here c.txt is deleted, the archive is written anew, and what the walk skipped is not
  // copied over.
  EXPECT_EQ(dir.read(L"x.lzh"), kB + kEnd);
  // Bytes in front that only look like a header name are still data in front.
  dir.write(L"p.lzh", kPrefix + kA + kEnd);
  EXPECT_EQ(dll.RunW(L"t -gm1 " + dir.file(L"p.lzh"), &log), 0) << ovtest::Utf8(log);
  // The same check that fails for a damaged first header passes for an intact archive behind
  // leading bytes.
  EXPECT_TRUE(check(dir.file(L"p.lzh").c_str(), 1));
}

TEST(ExecuteCmd, FilesWithoutArchiveDataAreRefused) {
  TempDir dir;
  // The text contains a method name such as a real header has, so finding "-lh5-" alone must not
  // be enough.
  dir.write(L"text.lzh", "no archive here, only the word -lh5- in text");
  dir.write(L"empty.lzh", kEnd);  // an end mark alone is an empty archive
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"l -gm1 " + dir.file(L"text.lzh"), &log), 0x801B);
  EXPECT_TRUE(Has(log, L"Invalid a LZH archive. (on execute_cmd (inithdr))")) << ovtest::Utf8(log);
  EXPECT_EQ(dll.RunW(L"d -gm1 " + dir.file(L"text.lzh") + L" a.txt"), 0x801B);
  // The delete command is refused as well, and the file it was pointed at is unchanged.
  EXPECT_EQ(dir.read(L"text.lzh"), "no archive here, only the word -lh5- in text");
  EXPECT_EQ(dll.RunW(L"l -gm1 " + dir.file(L"empty.lzh")), 0);
  EXPECT_EQ(dll.RunW(L"d -gm1 " + dir.file(L"empty.lzh") + L" a.txt"), 0);
  // The single zero byte survives; deleting with no match does not remove an archive that was
  // empty from the start.
  EXPECT_EQ(dir.read(L"empty.lzh"), kEnd);
}

// Listing must get through these archives without an error, and a delete that matches nothing must
// give back the same bytes.
TEST(ExecuteCmd, JlhaArchivesAreWalkedAndKept) {
  TempDir dir;
  EngineDll dll;
  for (const std::string* bytes : {&jlha::kL0, &jlha::kL1, &jlha::kL2}) {
    dir.write(L"j.lzh", *bytes);
    std::wstring log;
    EXPECT_EQ(dll.RunW(L"l -gm1 " + dir.file(L"j.lzh"), &log), 0) << ovtest::Utf8(log);
    EXPECT_EQ(dll.RunW(L"d -gm1 " + dir.file(L"j.lzh") + L" nomatch"), 0);
    EXPECT_EQ(dir.read(L"j.lzh"), *bytes);
  }
}

TEST(ExecuteCmd, ExtractsAndTestsJlhaArchives) {
  EngineDll dll;
  for (const std::string* bytes : {&jlha::kL0, &jlha::kL1, &jlha::kL2}) {
    // A new directory for each archive. Files left by the round before would already exist, and
    // extraction may then skip them.
    TempDir dir;
    dir.write(L"j.lzh", *bytes);
    std::wstring log;
    EXPECT_EQ(dll.RunW(L"e -gm1 " + dir.file(L"j.lzh") + L" " + dir.path() + L"\\", &log), 0) << ovtest::Utf8(log);
    EXPECT_EQ(dir.read(L"a.txt"), jlha::kAText);
    // E leaves out the stored directory, so sub\b.txt arrives as b.txt; X below recreates sub
    // under the target.
    EXPECT_EQ(dir.read(L"b.txt"), jlha::BText());
    EXPECT_EQ(dll.RunW(L"x -gm1 " + dir.file(L"j.lzh") + L" " + dir.path() + L"\\out\\", &log), 0) << ovtest::Utf8(log);
    EXPECT_EQ(dir.read(L"out\\sub\\b.txt"), jlha::BText());
    EXPECT_EQ(dll.RunW(L"t -gm1 " + dir.file(L"j.lzh"), &log), 0);
    EXPECT_TRUE(Has(log, L"Tested   ")) << ovtest::Utf8(log);
    EXPECT_FALSE(Has(log, L"error")) << ovtest::Utf8(log);
  }
}

TEST(ExecuteCmd, ExtractsBehindAPrefixAndWithoutEndMark) {
  TempDir dir;
  dir.write(L"sfx.exe", kPrefix + kA + kB + kEnd + kTrailer);
  dir.write(L"noend.lzh", kA + kB);
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"e -gm1 " + dir.file(L"sfx.exe") + L" " + dir.path() + L"\\one\\", &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"one\\a.txt"), "alpha data");
  EXPECT_EQ(dir.read(L"one\\b.txt"), "bravo data, longer");
  EXPECT_EQ(dll.RunW(L"e -gm1 " + dir.file(L"noend.lzh") + L" " + dir.path() + L"\\two\\", &log), 0);
  // The missing end mark is logged, but both members are extracted and the command still returns
  // 0.
  EXPECT_TRUE(Has(log, L"No end mark.")) << ovtest::Utf8(log);
  EXPECT_EQ(dir.read(L"two\\a.txt"), "alpha data");
  EXPECT_EQ(dir.read(L"two\\b.txt"), "bravo data, longer");
}

TEST(ExecuteCmd, SkipsAMemberWithADamagedHeader) {
  TempDir dir;
  std::string bad = kB;
  bad[1] ^= 0x55;
  dir.write(L"x.lzh", kA + bad + kC + kEnd);
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"e -gm1 -jc1 " + dir.file(L"x.lzh") + L" " + dir.path() + L"\\out\\", &log), 0)
      << ovtest::Utf8(log);
  // Only the damaged member is absent: its size fields were still good enough to find c.txt behind
  // it.
  EXPECT_EQ(ovtest::DirectoryNames(dir.file(L"out")), (std::vector<std::wstring>{L"a.txt", L"c.txt"}));
  EXPECT_EQ(dir.read(L"out\\c.txt"), "charlie");
}

// With P the caller's buffer receives the member's data and none of the usual log lines, in the
// wide and the narrow export alike.
TEST(ExecuteCmd, PrintPutsTheMemberInPlaceOfTheLog) {
  TempDir dir;
  dir.write(L"x.lzh", kA + kB + kEnd);
  EngineDll dll;
  std::wstring wlog;
  EXPECT_EQ(dll.RunW(L"p -gm1 " + dir.file(L"x.lzh") + L" b.txt", &wlog), 0);
  EXPECT_EQ(wlog, L"bravo data, longer\r\n");  // each member ends with a line end
  std::string alog;
  EXPECT_EQ(dll.RunA(ovtest::Narrow(L"p -gm1 " + dir.file(L"x.lzh") + L" a.txt"), &alog), 0);
  EXPECT_EQ(alog, "alpha data\r\n");
  // A small buffer gets what fits and a terminator.
  EXPECT_EQ(dll.RunA(ovtest::Narrow(L"p -gm1 " + dir.file(L"x.lzh") + L" a.txt"), &alog, 6), 0);
  // Six units hold the five letters of "alpha" and the terminator; the rest of "alpha data" is cut
  // off without an error.
  EXPECT_EQ(alog, "alpha");
  EXPECT_EQ(dll.RunW(L"p -gm1 " + dir.file(L"x.lzh") + L" a.txt"), 0);  // no buffer at all
}

TEST(ExecuteCmd, ReportsTheMembersExtractionSkipped) {
  TempDir dir;
  dir.write(L"x.lzh", kA + kB + kEnd);
  EngineDll dll;
  std::wstring log;
  // Run twice unchanged. The first run creates both files, the second finds them there and skips
  // them.
  const std::wstring line = L"e -gm1 " + dir.file(L"x.lzh") + L" " + dir.path() + L"\\";
  EXPECT_EQ(dll.RunW(line, &log), 0);
  EXPECT_FALSE(Has(log, L"error(s)")) << ovtest::Utf8(log);
  // The second time both files exist with the members' own times.
  EXPECT_EQ(dll.RunW(line, &log), 0);
  // Skipped members are counted in this line, while the return value stays 0.
  EXPECT_TRUE(Has(log, L"\r\nFound     2 error(s)!\r\n")) << ovtest::Utf8(log);
}

// A member whose data fail their CRC makes T, E and X fail at the end; the
// log is the same as before, and skips by the rules still end in 0.
TEST(ExecuteCmd, DamagedMemberDataFailTheCommand) {
  TempDir dir;
  std::string bad = kB;
  // The header does not cover the data, so its checksum still holds and only the data CRC fails.
  bad[bad.size() - 1] ^= 0x01;  // last data byte
  dir.write(L"x.lzh", kA + bad + kC + kEnd);
  EngineDll dll;
  for (const wchar_t* cmd : {L"t", L"e", L"x"}) {
    SCOPED_TRACE(ovtest::Utf8(cmd));
    std::wstring log;
    // Each command gets its own target. Existing files would be skipped and counted, and the log
    // would no longer say exactly 1 error.
    const std::wstring out = dir.path() + L"\\out_" + cmd + L"\\";
    EXPECT_EQ(dll.RunW(std::wstring(cmd) + L" -gm1 " + dir.file(L"x.lzh") + L" " + out, &log), 0x800C)
        << ovtest::Utf8(log);
    EXPECT_TRUE(Has(log, L"CRC error!")) << ovtest::Utf8(log);
    EXPECT_TRUE(Has(log, L"\r\nFound     1 error(s)!\r\n")) << ovtest::Utf8(log);
    // "CRC error!" with an exclamation mark belongs to the member's line; "CRC error." with a
    // period is the text of a reported error 0x800C, which must not be logged here.
    EXPECT_FALSE(Has(log, L"CRC error.")) << ovtest::Utf8(log);
  }
  // The walk went on after the damaged member instead of stopping there.
  EXPECT_EQ(dir.read(L"out_e\\c.txt"), "charlie");
  // Selected around the damaged member: sound.
  EXPECT_EQ(dll.RunW(L"t -gm1 " + dir.file(L"x.lzh") + L" a.txt c.txt"), 0);
  // Existing files kept: skips the rules make.
  dir.write(L"y.lzh", kA + kEnd);
  const std::wstring line = L"e -gm1 " + dir.file(L"y.lzh") + L" " + dir.path() + L"\\";
  EXPECT_EQ(dll.RunW(line), 0);
  std::wstring log;
  EXPECT_EQ(dll.RunW(line, &log), 0);
  EXPECT_TRUE(Has(log, L"error(s)")) << ovtest::Utf8(log);
}

// A self-extracting program of a style that takes no new members.
std::string RefusingSfx() {
  // The zero-filled image is 0x300 bytes long, and the first member follows directly behind it.
  std::string exe(0x300, '\0');
  exe[0] = 'M';
  exe[1] = 'Z';
  exe[2] = 0x50;
  exe[8] = 4;      // header paragraphs
  // The two bytes are stored low byte first: 0x00 and 0x01 give 0x100, where the PE signature is
  // put below.
  exe[0x3C] = 0;   // new header at 0x100
  exe[0x3D] = 1;
  // The explicit length 4 is needed, because a string built from the bare literal would stop after
  // "PE".
  exe.replace(0x100, 4, std::string("PE\0\0", 4));
  return exe;
}

TEST(ExecuteCmd, AddingToAnSfxThatRefusesMembersPutsItBack) {
  TempDir dir;
  const std::string bytes = RefusingSfx() + kA + kEnd;
  dir.write(L"s.exe", bytes);
  dir.write(L"new.txt", "new");
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"a -gm1 -w0 " + dir.file(L"s.exe") + L" " + dir.file(L"new.txt"), &log), 0x802E);
  EXPECT_TRUE(Has(log, L"Can't add to this SFX Archive. (on CheckLARCAdd)")) << ovtest::Utf8(log);
  DWORD sys = 0;
  EXPECT_EQ(dll.LastError(&sys), 0x802E);
  // The system error is recorded next to the engine's number, so a caller can read both.
  EXPECT_EQ(sys, 5u);
  EXPECT_EQ(dir.read(L"s.exe"), bytes);
  // The refused file new.txt is still in place and no temporary archive is left.
  EXPECT_EQ(ovtest::DirectoryNames(dir.path()), (std::vector<std::wstring>{L"new.txt", L"s.exe"}));
}

#ifdef OV_ENGINE_LINKED
// ---------------------------------------------------------------------------
// Inside the engine: member operations that change the archive

struct InProcess {
  uint32_t rc = 0;
  std::wstring log;
};

// Runs a command line the way the wide export does.
InProcess RunInProcess(const std::wstring& line) {
  InProcess r;
  r.rc = ovtest::RunEngineInProcess(line, &r.log);
  return r;
}

// What the test operations saw.
struct Seen {
  std::vector<std::string> names;
  std::u16string tempPath;
  std::u16string archivePath;
};
Seen g_seen;

// Writes nothing itself. Returning Dropped makes the driver leave the member out of the new
// archive and count a change.
ov::MemberAction DropSelected(const ov::MemberOpContext& ctx) {
  g_seen.names.push_back(ctx.header->szName);
  g_seen.tempPath = ctx.tempPath;
  return ov::MemberAction::Dropped;
}

// If Keep is the answer for all members, nothing counts as changed and the driver puts the old
// archive back instead of a new one.
ov::MemberAction KeepAndRecord(const ov::MemberOpContext& ctx) {
  g_seen.names.push_back(ctx.header->szName);
  return ov::MemberAction::Keep;
}

// Writes the member again as it was: a change that keeps every byte.
ov::MemberAction RewriteSame(const ov::MemberOpContext& ctx) {
  // Copies header and data from the old archive to the output. The Renamed result then counts as a
  // change, so the rewritten archive really replaces the old one.
  ov::copylzh(ctx.oldArchive, ctx.output, *ctx.header, ctx.headerPos);
  return ov::MemberAction::Renamed;
}

// Fails in the middle of a rewrite, when the temporary archive already exists. That makes the
// driver's way back visible to the tests.
ov::MemberAction FailWriting(const ov::MemberOpContext& ctx) {
  (void)ctx;
  ov::last_error().system = 112;
  ov::FatalError(ov::ERR_WRITE, u"", "test");
  // FatalError leaves by an exception here; the line is there because the function has to return a
  // value.
  return ov::MemberAction::Keep;
}

uint32_t AddOneMember(const ov::MemberOpContext& ctx) {
  g_seen.tempPath = ctx.tempPath;
  const std::string m = StoredMember("new.txt", "new member");
  // Writes one complete member without an end mark. The driver adds that, as the expected bytes in
  // the test show.
  ov::FileWrite(ctx.output, m.data(), m.size());
  return 1;
}

// Installs test operations while it lives.
class ScopedOps {
 public:
  ScopedOps() {
    g_seen = Seen{};
  }
  ~ScopedOps() { ov::member_ops() = ov::default_member_ops(); }
  ov::MemberOps& ops() { return ov::member_ops(); }
};

// Copies unit by unit, which is right where wchar_t has 16 bits, as on Windows; surrogate pairs
// stay intact.
std::wstring W(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// Returns the path without its last separator, so C:\w\x.lzh gives C:\w. A bare file name gives an
// empty string.
std::wstring DirOf(const std::wstring& path) {
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// Treats C:/w/ and c:\W as equal: slashes are unified, trailing separators dropped and case
// ignored. It compares text only, so a short 8.3 name and its long form count as different.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  std::wstring x = a, y = b;
  for (auto* s : {&x, &y}) {
    for (auto& c : *s)
      if (c == L'/') c = L'\\';
    while (!s->empty() && s->back() == L'\\') s->pop_back();
  }
  return lstrcmpiW(x.c_str(), y.c_str()) == 0;
}

TEST(ExecuteCmdWalk, CountsWhatExtractionSelects) {
  ovtest::SetEngineDword(L"OVLZH32", L"TotalBar", 1);
  // The engine works from loaded settings, so the changed value takes effect only after this call.
  ov::load_engine_settings();
  TempDir dir;
  dir.write(L"x.lzh", kPrefix + kA + kB + kC + kEnd);
  InProcess r = RunInProcess(L"e -gm1 " + dir.file(L"x.lzh") + L" " + dir.path() + L"\\ a.txt c.txt nomatch.txt");
  EXPECT_EQ(r.rc, 0u) << ovtest::Utf8(r.log);
  const ov::DriverCounters& dc = ov::driver_counters();
  EXPECT_EQ(dc.totalCount, 2u);  // the pre-scan for the progress bar
  // a.txt has 10 bytes and c.txt 7. The pre-scan and the extraction itself must both come to 17.
  EXPECT_EQ(dc.totalSize, 17u);
  EXPECT_EQ(dc.selected, 2u);
  EXPECT_EQ(dc.processed, 2u);
  EXPECT_EQ(dc.bytes, 17u);
  // nomatch.txt, the one pattern that no member met.
  EXPECT_EQ(dc.unusedPatterns, 1);
  // The walk starts at offset 64, right behind the leading bytes.
  EXPECT_EQ(dc.archiveStart, kPrefix.size());
  // The setting outlives the test, so it is switched off and loaded again.
  ovtest::SetEngineDword(L"OVLZH32", L"TotalBar", 0);
  ov::load_engine_settings();
}

TEST(ExecuteCmdRewrite, DeleteKeepsPrefixAndTrailingBytesAndTimes) {
  ScopedOps scoped;
  scoped.ops().delete_decision = DropSelected;
  TempDir dir;
  dir.write(L"x.lzh", kPrefix + kA + kB + kEnd + kTrailer);
  SetTimes(dir.file(L"x.lzh"), kOldCreation, kOldWrite);
  InProcess r = RunInProcess(L"d -gm1 -w0 " + dir.file(L"x.lzh") + L" a.txt");
  EXPECT_EQ(r.rc, 0u) << ovtest::Utf8(r.log);
  EXPECT_EQ(dir.read(L"x.lzh"), kPrefix + kB + kEnd + kTrailer);
  EXPECT_TRUE(Has(r.log, L"Deleted  a.txt\r\n")) << ovtest::Utf8(r.log);
  EXPECT_EQ(g_seen.names, std::vector<std::string>{"a.txt"});
  if (CreationTimesKept()) {
    EXPECT_EQ(U64(GetTimes(dir.file(L"x.lzh")).creation), kOldCreation);
  }
  // The creation time is carried over from the old file, but the write time is new because the
  // contents changed.
  EXPECT_NE(U64(GetTimes(dir.file(L"x.lzh")).write), kOldWrite);  // written now
  EXPECT_EQ(ovtest::DirectoryNames(dir.path()), std::vector<std::wstring>{L"x.lzh"});
  EXPECT_EQ(ov::driver_counters().changes, 1u);
  EXPECT_EQ(ov::driver_counters().processed, 1u);
}

TEST(ExecuteCmdRewrite, DeletingEveryMemberDeletesTheArchive) {
  ScopedOps scoped;
  scoped.ops().delete_decision = DropSelected;
  TempDir dir;
  dir.write(L"x.lzh", kPrefix + kA + kB + kEnd + kTrailer);
  InProcess r = RunInProcess(L"d -gm1 " + dir.file(L"x.lzh") + L" *.*");
  EXPECT_EQ(r.rc, 0u) << ovtest::Utf8(r.log);
  // The leading and trailing bytes go too: with no member left the whole file is removed, not cut
  // down to its prefix.
  EXPECT_TRUE(ovtest::DirectoryNames(dir.path()).empty());
  EXPECT_TRUE(ov::driver_counters().emptyResult);
}

TEST(ExecuteCmdRewrite, WorkDirectoryPlacesTheTemporaryArchive) {
  ScopedOps scoped;
  scoped.ops().delete_decision = DropSelected;
  TempDir dir, work;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  struct Case {
    std::wstring switchText;
    std::wstring tempDir;
  } cases[] = {
      {L"-w0", dir.path()},
      {L"", temp},
      {L"-w" + work.path(), work.path()},  // a separator is added
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ovtest::Utf8(c.switchText));
    dir.write(L"x.lzh", kA + kB + kEnd);
    InProcess r = RunInProcess(L"d -gm1 " + c.switchText + L" " + dir.file(L"x.lzh") + L" b.txt");
    EXPECT_EQ(r.rc, 0u) << ovtest::Utf8(r.log);
    EXPECT_TRUE(SamePath(DirOf(W(g_seen.tempPath)), c.tempDir)) << ovtest::Utf8(W(g_seen.tempPath));
    // DirOf drops the separator, so the name starts one character further on.
    const std::wstring tempName = W(g_seen.tempPath).substr(DirOf(W(g_seen.tempPath)).size() + 1);
    EXPECT_EQ(_wcsnicmp(tempName.c_str(), L"LHT", 3), 0) << ovtest::Utf8(tempName);  // the system keeps 3 letters
    EXPECT_EQ(dir.read(L"x.lzh"), kA + kEnd);
    EXPECT_EQ(ovtest::DirectoryNames(dir.path()), std::vector<std::wstring>{L"x.lzh"});
    EXPECT_TRUE(ovtest::DirectoryNames(work.path()).empty());
  }
}

TEST(ExecuteCmdRewrite, WorkDirectoryOnAnotherDriveIsCopiedBack) {
  TempDir dir;
  const std::wstring work = ovtest::OtherDriveDir(dir.path());
  // Skipping returns from the test before any operation is replaced, so nothing needs to be
  // undone.
  if (work.empty()) GTEST_SKIP() << "no second drive";
  ScopedOps scoped;
  scoped.ops().delete_decision = DropSelected;
  dir.write(L"x.lzh", kPrefix + kA + kB + kEnd + kTrailer);
  SetTimes(dir.file(L"x.lzh"), kOldCreation, kOldWrite);
  InProcess r = RunInProcess(L"d -gm1 -w" + work + L"\\ " + dir.file(L"x.lzh") + L" b.txt");
  EXPECT_EQ(r.rc, 0u) << ovtest::Utf8(r.log);
  EXPECT_TRUE(SamePath(DirOf(W(g_seen.tempPath)), work));
  // A plain rename cannot move a file to another volume, so the result has to be copied. Prefix
  // and trailing bytes must survive that as well.
  EXPECT_EQ(dir.read(L"x.lzh"), kPrefix + kA + kEnd + kTrailer);
  if (CreationTimesKept()) {
    EXPECT_EQ(U64(GetTimes(dir.file(L"x.lzh")).creation), kOldCreation);
  }
  EXPECT_EQ(ovtest::DirectoryNames(dir.path()), std::vector<std::wstring>{L"x.lzh"});
  EXPECT_TRUE(ovtest::DirectoryNames(work).empty());

  // A failure on the way puts the old archive back and leaves nothing behind.
  scoped.ops().delete_decision = FailWriting;
  // The archive as the first half left it, with a.txt as its only member.
  const std::string before = dir.read(L"x.lzh");
  r = RunInProcess(L"d -gm1 -w" + work + L"\\ " + dir.file(L"x.lzh") + L" a.txt");
  EXPECT_EQ(r.rc, uint32_t{ov::ERR_WRITE});
  EXPECT_EQ(dir.read(L"x.lzh"), before);
  EXPECT_EQ(ovtest::DirectoryNames(dir.path()), std::vector<std::wstring>{L"x.lzh"});
  EXPECT_TRUE(ovtest::DirectoryNames(work).empty());
  // This directory is not a TempDir, so the test removes it. The call works only on an empty
  // directory, which the check above has confirmed.
  RemoveDirectoryW(work.c_str());
}

TEST(ExecuteCmdRewrite, FatalErrorPutsTheArchiveBack) {
  ScopedOps scoped;
  scoped.ops().delete_decision = FailWriting;
  TempDir dir, work;
  const std::string bytes = kPrefix + kA + kB + kEnd + kTrailer;
  // Both places are tried, beside the archive and in a work directory, since the temporary files
  // differ in where they must be cleaned up.
  for (const std::wstring& w : {std::wstring(L"-w0"), L"-w" + work.path()}) {
    dir.write(L"x.lzh", bytes);
    SetTimes(dir.file(L"x.lzh"), kOldCreation, kOldWrite);
    InProcess r = RunInProcess(L"d -gm1 " + w + L" " + dir.file(L"x.lzh") + L" b.txt");
    EXPECT_EQ(r.rc, uint32_t{ov::ERR_WRITE});
    EXPECT_EQ(dir.read(L"x.lzh"), bytes);
    // The old write time shows that the original came back as it was and was not written again.
    EXPECT_EQ(U64(GetTimes(dir.file(L"x.lzh")).write), kOldWrite);
    EXPECT_EQ(ovtest::DirectoryNames(dir.path()), std::vector<std::wstring>{L"x.lzh"});
    EXPECT_TRUE(ovtest::DirectoryNames(work.path()).empty());
  }
}

TEST(ExecuteCmdRewrite, AddingToANewNameCreatesTheArchiveDirectly) {
  ScopedOps scoped;
  scoped.ops().add_remaining_files = AddOneMember;
  TempDir dir, work;
  InProcess r = RunInProcess(L"a -gm1 -w" + work.path() + L"\\ " + dir.file(L"new") + L" new.txt");
  EXPECT_EQ(r.rc, 0u) << ovtest::Utf8(r.log);
  // The operation was given the final path: a new archive is written in place and the work
  // directory is not used. The name "new" also got the extension .LZH.
  EXPECT_TRUE(SamePath(W(g_seen.tempPath), dir.file(L"new.LZH")));
  EXPECT_EQ(dir.read(L"new.LZH"), StoredMember("new.txt", "new member") + kEnd);
  EXPECT_TRUE(ovtest::DirectoryNames(work.path()).empty());
  EXPECT_TRUE(ov::driver_counters().newArchive);
}

TEST(ExecuteCmdRewrite, NewestMemberTimeWithT) {
  ScopedOps scoped;
  scoped.ops().rename_member = RewriteSame;
  TempDir dir;
  dir.write(L"x.lzh", kA + kB + kEnd);
  InProcess r = RunInProcess(L"n -gm1 -t " + dir.file(L"x.lzh") + L" *.*");
  EXPECT_EQ(r.rc, 0u) << ovtest::Utf8(r.log);
  EXPECT_EQ(dir.read(L"x.lzh"), kA + kB + kEnd);
  // kB carries the newer DOS time.
  FILETIME local, utc;
  // The two halves of kB's time, 0x5B6C4D22: the date in the high word and the time in the low
  // one.
  DosDateTimeToFileTime(0x5B6C, 0x4D22, &local);
  // DOS times are local, while file times are kept in UTC.
  LocalFileTimeToFileTime(&local, &utc);
  EXPECT_EQ(U64(GetTimes(dir.file(L"x.lzh")).write), U64(utc));
}

TEST(ExecuteCmdRewrite, SkippedDamagedHeaderWalksOn) {
  ScopedOps scoped;
  scoped.ops().delete_decision = KeepAndRecord;
  TempDir dir;
  std::string bad = kB;
  bad[1] ^= 0x55;
  dir.write(L"x.lzh", kA + bad + kC + kEnd);
  InProcess r = RunInProcess(L"d -gm1 -jc1 " + dir.file(L"x.lzh") + L" *.*");
  EXPECT_EQ(r.rc, 0u) << ovtest::Utf8(r.log);
  // Only members with a sound header reach the operation; the damaged one is passed over without a
  // call.
  EXPECT_EQ(g_seen.names, (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(dir.read(L"x.lzh"), kA + bad + kC + kEnd);  // nothing changed: renamed back
}

TEST(ExecuteCmdRewrite, CopiedMembersOfJlhaArchivesStayByteForByte) {
  ScopedOps scoped;
  scoped.ops().rename_member = RewriteSame;
  TempDir dir;
  for (const std::string* bytes : {&jlha::kL0, &jlha::kL1, &jlha::kL2}) {
    dir.write(L"j.lzh", kPrefix + *bytes + kTrailer);
    InProcess r = RunInProcess(L"n -gm1 " + dir.file(L"j.lzh") + L" *.*");
    EXPECT_EQ(r.rc, 0u) << ovtest::Utf8(r.log);
    // Both members went through the rewrite, so the equal bytes below come from copying and not
    // from leaving the file alone.
    EXPECT_EQ(ov::driver_counters().changes, 2u);
    EXPECT_EQ(dir.read(L"j.lzh"), kPrefix + *bytes + kTrailer);
  }
}

// The command fails on purpose and its result is not looked at. What counts is that files and
// searches opened before the exception are closed again when it has ended.
TEST(ExecuteCmdRewrite, CommandsLeaveNoOpenFilesOrSearches) {
  ScopedOps scoped;
  scoped.ops().delete_decision = FailWriting;
  TempDir dir;
  dir.write(L"x.lzh", kA + kEnd);
  RunInProcess(L"d -gm1 " + dir.file(L"x.lzh") + L" a.txt");
  EXPECT_EQ(ov::OpenFileCount(), 0u);
  EXPECT_EQ(ov::OpenSearchCount(), 0u);
}
#endif

}  // namespace
