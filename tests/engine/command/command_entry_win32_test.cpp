// Command lines through the exports, the way a client calls them.
#include <gtest/gtest.h>

#include "engine/command/jlha_archives.h"
#include "support/engine_dll.h"
#include "support/gui.h"

namespace {

using ovtest::EngineDll;
using ovtest::TempDir;

// A minimal valid archive: just the end mark.
const std::string kEmptyArchive(1, '\0');

// Marks a row whose system error number is left unchecked; CommandLineTable compares sysError only
// when it differs from this value.
constexpr DWORD kAnySystemError = ~0u;

// One row of CommandLineTable. The sysError field counts only when result is 0x8000 or more, so
// the 0 in the succeeding rows is a filler.
struct LineCase {
  const wchar_t* line;  // %D is replaced by the test directory
  int result;
  DWORD sysError;
  const wchar_t* logPart;  // expected somewhere in the log (may be empty)
};

// Replaces every %D. The search restarts at the front after each replacement, so dir must not
// contain "%D" itself or the loop would not end.
std::wstring Expand(const std::wstring& s, const std::wstring& dir) {
  std::wstring r = s;
  for (size_t p; (p = r.find(L"%D")) != std::wstring::npos;) r.replace(p, 2, dir);
  return r;
}

// Every line carries -gm1 because no MessageBoxCatcher is installed here: without the switch a
// failing line opens a message box, and the test would wait for someone to answer it.
TEST(CommandEntry, CommandLineTable) {
  TempDir dir;
  dir.write(L"a.lzh", kEmptyArchive);
  dir.write(L"b.lzh", kEmptyArchive);
  // Stored without an extension, so the row for "noext" shows that a name that exists is used as
  // given, while the row for "a" needs the extension added.
  dir.write(L"noext", kEmptyArchive);
  dir.write(L"ro.lzh", kEmptyArchive);
  SetFileAttributesW(dir.file(L"ro.lzh").c_str(), FILE_ATTRIBUTE_READONLY);
  const LineCase cases[] = {
      {L"-gm1", 0x8019, 13, L"Must specify a LZH archive. (on GetCommand)"},
      {L"-gm1 e", 0x8019, 13, L""},
      {L"-gm1 d %D\\a.lzh", 0x802B, 13, L"Must specify file name."},
      {L"-gm1 l %D\\missing.lzh", 0x8029, 2, L"A LZH Archive not found. (on CommandMain : 2) : '"},
      {L"-gm1 %D\\a.lzh", 0, 0, L""},
      {L"-gm1 l %D\\a", 0, 0, L""},          // ".LZH" appended: a.lzh
      {L"-gm1 l %D\\noext", 0, 0, L""},      // exists as it is
      {L"-gm1 a %D\\*.lzh x.txt", 0x8029, 2, L""},
      {L"-gm1 a %D\\ro.lzh x.txt", 0x8027, 5, L"A LZH archive is read only."},
      {L"-gm1 a %D\\new.lzh x.txt", 0, 0, L""},  // may be created
      {L"-gm1 l @%D\\nofile.txt", 0x802A, 2, L"Can't read a response file."},
      {L"-gm1 -q l %D\\a.lzh", 0, 0, L"invalid switch : '-q'\r\n"},
      {L"-gm1 -jq l %D\\a.lzh", 0, 0, L"invalid switch : '-jq'\r\n"},
      {L"-gm1 l \"%D\\a.lzh", 0, 0, L""},  // an open quote runs to the end
      {L"-gm1 l %D\\... x", 0x8018, kAnySystemError, L""},  // names the folder itself
      {L"-gm1 e %D\\a.lzh ...\\", 0x8049, 0, L"Invalid path."},
  };
  for (const auto& c : cases) {
    EngineDll dll;
    ASSERT_TRUE(dll.loaded());
    std::wstring line = Expand(c.line, dir.path()), log;
    // LastError must be asked straight after RunW, since the next command line would replace what
    // it reports.
    int rc = dll.RunW(line, &log);
    DWORD sys = 0;
    int last = dll.LastError(&sys);
    // The trace stands after the call because it quotes the log; it covers the checks below it,
    // not the load check above.
    SCOPED_TRACE(ovtest::Utf8(line) + " -> log: " + ovtest::Utf8(log));
    EXPECT_EQ(rc, c.result);
    // Results from 0x8000 up are errors. What LastError gives after a success is checked in
    // LastErrorIsTheLastCallsOwn instead.
    if (c.result >= 0x8000) {
      EXPECT_EQ(last, c.result);
      if (c.sysError != kAnySystemError) {
        EXPECT_EQ(sys, c.sysError);
      }
    }
    if (*c.logPart) {
      EXPECT_NE(log.find(c.logPart), std::wstring::npos);
    }
  }
}

// Calls the exports directly, since the point is to pass raw pointers and sizes of the test's own
// choosing.
TEST(CommandEntry, NullCommandLineAndBadPointers) {
  EngineDll dll;
  std::wstring log;
  auto f = dll.fn<int(WINAPI*)(HWND, LPCWSTR, LPWSTR, DWORD)>("OvLzhW");
  wchar_t buf[512];
  EXPECT_EQ(f(nullptr, L"-gm1", buf, 512), 0x8019);
  // A null line is reported under the name "<NULL>" (message boxes are on by
  // default: the catcher answers the box).
  ovtest::MessageBoxCatcher catcher;
  // A null line cannot carry -gm1, so the catcher has to be in place before this call.
  EXPECT_EQ(f(nullptr, nullptr, buf, 512), 0x804C);
  EXPECT_NE(std::wstring(buf).find(L"Invalid parameters. (on GetCommand) : '<NULL>'"), std::wstring::npos);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  // No system number follows the function name here, unlike "(on CommandMain : 2)" in the caption
  // for a missing archive.
  EXPECT_EQ(catcher.boxes[0].caption, L"OVLZH32 Error report (on GetCommand)");
  // Unwritable or unreadable pointers.
  EXPECT_EQ(f(nullptr, L"-gm1 l x", reinterpret_cast<LPWSTR>(16), 100), 0x804C);
  // Address 16 lies in the lowest 64 KiB, which Windows keeps unmapped, so reading it faults. This
  // line cannot switch boxes off either; the catcher is still alive to answer one.
  EXPECT_EQ(f(nullptr, reinterpret_cast<LPCWSTR>(16), buf, 512), 0x804C);
  auto a = dll.fn<int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD)>("OvLzh");
  EXPECT_EQ(a(nullptr, reinterpret_cast<LPCSTR>(16), nullptr, 0), 0x804C);
}

TEST(CommandEntry, MessageBoxCaptionShowsSystemNumber) {
  TempDir dir;
  EngineDll dll;
  ovtest::MessageBoxCatcher catcher;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"l " + dir.file(L"gone.lzh"), &log), 0x8029);
  ASSERT_EQ(catcher.boxes.size(), 1u);
  // The log's single line "A LZH Archive not found. (on CommandMain : 2) : '...'" is split for the
  // box: the bracketed part goes into the caption, the message and the quoted path into the text.
  EXPECT_EQ(catcher.boxes[0].caption, L"OVLZH32 Error report (on CommandMain : 2)");
  EXPECT_EQ(catcher.boxes[0].text, L"A LZH Archive not found. : '" + dir.path() + L"\\gone.lzh'")
      << ovtest::Utf8(catcher.boxes[0].text);
}

// The outer call is held inside its own message box while the callback sends a second command line
// through the same engine object.
TEST(CommandEntry, ReentryWhileRunningIsRefused) {
  TempDir dir;
  EngineDll dll;
  // nested starts at 0, so if the callback never ran, the comparison with 0x801F would fail rather
  // than pass unnoticed.
  struct Ctx {
    EngineDll* dll;
    int nested = 0;
  } ctx{&dll};
  ovtest::MessageBoxCatcher catcher;
  catcher.context = &ctx;
  // The lambda captures nothing and reaches ctx through the void pointer, so context must point to
  // a Ctx and be set before the box opens.
  catcher.whileOpen = [](void* p) {
    auto* c = static_cast<Ctx*>(p);
    c->nested = c->dll->RunW(L"-gm1 l x.lzh");
  };
  EXPECT_EQ(dll.RunW(L"l " + dir.file(L"gone.lzh")), 0x8029);
  EXPECT_EQ(ctx.nested, 0x801F);
  // Afterwards the engine takes calls again.
  EXPECT_EQ(dll.RunW(L"-gm1"), 0x8019);
}

TEST(CommandEntry, NarrowBufferOfTenBytesGetsNineAndTerminator) {
  EngineDll dll;
  std::string log;
  char buf[16];
  // Filled with a letter so that the terminator and the first untouched byte can both be
  // recognised. The size of 10 includes the terminator: text in 0 to 8, zero at 9, 'Z' still at
  // 10.
  memset(buf, 'Z', sizeof buf);
  auto a = dll.fn<int(WINAPI*)(HWND, LPCSTR, LPSTR, DWORD)>("OvLzh");
  EXPECT_EQ(a(nullptr, "-gm1", buf, 10), 0x8019);
  EXPECT_EQ(strnlen(buf, 16), 9u);
  EXPECT_EQ(buf[9], 0);
  EXPECT_EQ(buf[10], 'Z');
  wchar_t wbuf[16];
  wmemset(wbuf, L'Z', 16);
  auto w = dll.fn<int(WINAPI*)(HWND, LPCWSTR, LPWSTR, DWORD)>("OvLzhW");
  // The wide size counts characters, not bytes: 10 leaves room for nine letters, where ten bytes
  // would hold only four and a terminator.
  EXPECT_EQ(w(nullptr, L"-gm1", wbuf, 10), 0x8019);
  EXPECT_EQ(wcsnlen(wbuf, 16), 9u);
  EXPECT_EQ(wbuf[10], L'Z');
}

// Sizes whose byte count does not fit in 32 bits are refused before anything
// is written, as 0x7FFFFFFF is.
TEST(CommandEntry, WideSizesBeyondTheAddressSpaceAreRefused) {
  EngineDll dll;
  auto w = dll.fn<int(WINAPI*)(HWND, LPCWSTR, LPWSTR, DWORD)>("OvLzhW");
  // Doubled in 32 bits, 0x80000000 becomes 0 and 0x80000010 becomes 32 bytes, which would fit wbuf
  // and look harmless. 0x7FFFFFFF gives 0xFFFFFFFE without wrapping and is refused all the same.
  for (DWORD size : {DWORD{0x7FFFFFFF}, DWORD{0x80000000}, DWORD{0x80000010}, DWORD{0xFFFFFFFF}}) {
    SCOPED_TRACE(size);
    wchar_t wbuf[256];
    wmemset(wbuf, L'Z', 256);
    EXPECT_EQ(w(nullptr, L"-gm1", wbuf, size), 0x804C);
    EXPECT_EQ(std::wstring(wbuf, 256), std::wstring(256, L'Z'));
  }
}

// U+00FF is an ordinary letter of a file name, never a separator.
TEST(CommandEntry, NamesWithYDiaeresis) {
  TempDir dir;
  const std::wstring name = L"zo\u00FF";
  dir.write(name + L".lzh", jlha::kL0);
  const std::wstring arc = dir.file(name + L".lzh");
  EngineDll dll;
  std::wstring log;
  // The same archive is reached by full name, by stem and by wildcard, since each form takes the
  // letter through different name handling.
  EXPECT_EQ(dll.RunW(L"t -gm1 " + arc, &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(dll.RunW(L"t -gm1 " + dir.file(name), &log), 0) << ovtest::Utf8(log);  // extension added
  EXPECT_EQ(dll.RunW(L"t -gm1 " + dir.file(L"zo\u00FF*.lzh"), &log), 0) << ovtest::Utf8(log);
  // Builds the whole command line as UTF-16LE with its byte-order mark. The letter U+00FF becomes
  // the bytes FF 00, so its low byte equals the first byte of the mark.
  std::string le("\xFF\xFE", 2);
  for (wchar_t c : L"t -gm1 " + arc) {
    le.push_back(static_cast<char>(c & 0xFF));
    le.push_back(static_cast<char>(c >> 8));
  }
  dir.write(name + L".txt", le);
  EXPECT_EQ(dll.RunW(L"@" + dir.file(name + L".txt"), &log), 0) << ovtest::Utf8(log);
  auto check = dll.fn<BOOL(WINAPI*)(LPCWSTR, int)>("OvLzhCheckArchiveW");
  EXPECT_TRUE(check(arc.c_str(), 0));
}

// The last error describes the last call: nothing after one that succeeded,
// the system's own reason for a response file that cannot be read.
TEST(CommandEntry, LastErrorIsTheLastCallsOwn) {
  TempDir dir;
  dir.write(L"dirarc.lzh", jlha::kL0);
  CreateDirectoryW(dir.file(L"dirarc").c_str(), nullptr);
  EngineDll dll;
  std::wstring log;
  // A folder named like the archive's stem does not stop the extension.
  EXPECT_EQ(dll.RunW(L"t -gm1 " + dir.file(L"dirarc"), &log), 0) << ovtest::Utf8(log);
  // Preset to a value that is not expected, so the 0 below proves that LastError writes the number
  // even after a success.
  DWORD sys = 99;
  EXPECT_EQ(dll.LastError(&sys), 0);
  EXPECT_EQ(sys, 0u);
  EXPECT_EQ(dll.RunW(L"x -gm1 " + dir.file(L"dirarc.lzh") + L" " + dir.file(L"out\\"), &log), 0) << ovtest::Utf8(log);
  EXPECT_EQ(dll.LastError(&sys), 0);
  EXPECT_EQ(sys, 0u);
  EXPECT_EQ(dll.RunW(L"-gm1 @" + dir.file(L"missing.txt"), &log), 0x802A) << ovtest::Utf8(log);
  EXPECT_EQ(dll.LastError(&sys), 0x802A);
  EXPECT_EQ(sys, 2u);
  // Opening a folder as a file fails with access denied on Windows, so the system number is 5 here
  // and not the 2 of a missing file.
  EXPECT_EQ(dll.RunW(L"-gm1 @" + dir.file(L"dirarc"), &log), 0x802A) << ovtest::Utf8(log);
  EXPECT_EQ(dll.LastError(&sys), 0x802A);
  EXPECT_EQ(sys, 5u);
  dir.write(L"locked.txt", "t -gm1 dirarc.lzh");
  // Share mode 0 makes every other open of the file fail while this handle lives, so the handle
  // must stay open until RunW has returned.
  HANDLE lock = CreateFileW(dir.file(L"locked.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  EXPECT_EQ(dll.RunW(L"-gm1 @" + dir.file(L"locked.txt"), &log), 0x802A) << ovtest::Utf8(log);
  CloseHandle(lock);
  EXPECT_EQ(dll.LastError(&sys), 0x802A);
  EXPECT_EQ(sys, 32u);  // sharing violation
}

// Stores one command line in several encodings and reads each through the wide or narrow export.
// -gm1 stays outside the file, so boxes are off even when the file is misread.
TEST(CommandEntry, ResponseFileEncodings) {
  TempDir dir;
  dir.write(L"a.lzh", kEmptyArchive);
  std::wstring arc = dir.file(L"a.lzh");
  std::string narrow = ovtest::Narrow(L"l " + arc);
  std::wstring wide = L"l " + arc;
  std::string le("\xFF\xFE", 2), be("\xFE\xFF", 2), leNoBom;
  // Each UTF-16 unit is written low byte first in le and high byte first in be: 'l' becomes 6C 00
  // and 00 6C.
  for (wchar_t c : wide) {
    le.push_back(static_cast<char>(c & 0xFF));
    le.push_back(static_cast<char>(c >> 8));
    be.push_back(static_cast<char>(c >> 8));
    be.push_back(static_cast<char>(c & 0xFF));
  }
  leNoBom = le.substr(2);
  dir.write(L"ansi.txt", narrow);
  // The mark promises UTF-8, which holds for the narrow bytes as long as the path is plain ASCII.
  dir.write(L"utf8.txt", "\xEF\xBB\xBF" + narrow);
  dir.write(L"le.txt", le);
  dir.write(L"be.txt", be);
  dir.write(L"lenobom.txt", leNoBom);
  EngineDll dll;
  for (const wchar_t* name : {L"utf8.txt", L"le.txt", L"be.txt"})
    EXPECT_EQ(dll.RunW(L"-gm1 @" + dir.file(name)), 0) << ovtest::Utf8(name);
  for (const wchar_t* name : {L"ansi.txt", L"utf8.txt", L"le.txt", L"be.txt"})
    EXPECT_EQ(dll.RunA(ovtest::Narrow(L"-gm1 @" + dir.file(name))), 0) << ovtest::Utf8(name);
  // Without a byte-order mark: UTF-16LE through the wide export, ANSI through the narrow one.
  EXPECT_EQ(dll.RunW(L"-gm1 @" + dir.file(L"lenobom.txt")), 0);
  // Only failure is required, not a particular code, because the zero high bytes are taken as ANSI
  // text.
  EXPECT_NE(dll.RunA(ovtest::Narrow(L"-gm1 @" + dir.file(L"lenobom.txt"))), 0);
  // Read as UTF-16LE, the bytes pair up: "l " (6C 20) turns into the one character U+206C, so
  // neither the command nor the archive's name survives.
  EXPECT_EQ(dll.RunW(L"-gm1 @" + dir.file(L"ansi.txt")), 0x8029);
}

TEST(CommandEntry, HostileInputsEndWithAResult) {
  TempDir dir;
  dir.write(L"a.lzh", kEmptyArchive);
  std::string junk(10 * 1024 * 1024, '\0');
  // A fixed seed and unsigned wrap-around give the same 10 MiB on every run. The top byte is taken
  // because the low bits of such a generator repeat after short periods.
  uint32_t x = 12345;
  for (auto& c : junk) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 24);
  }
  dir.write(L"junk.txt", junk);
  dir.write(L"empty.txt", "");
  EngineDll dll;
  EXPECT_EQ(dll.RunW(L"-gm1 l " + dir.file(L"a.lzh") + L" @" + dir.file(L"empty.txt")), 0);
  int rc = dll.RunW(L"-gm1 l " + dir.file(L"a.lzh") + L" @" + dir.file(L"junk.txt"));
  // Random text may or may not form a valid line, so either success or an error code will do; what
  // matters is that the call returns.
  EXPECT_TRUE(rc == 0 || rc >= 0x8000);
  std::wstring longArg(100000, L'x');
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"-gm1 l " + longArg, &log), 0x8029);
  // The first number has 20 digits and exceeds even 64 bits; together with a negative size and a
  // 5,000-letter path it must still not stop the listing.
  EXPECT_EQ(dll.RunW(L"-gm1 -jtp99999999999999999999 -gs-5K -h9 -w" + std::wstring(5000, L'w') + L" l " +
                     dir.file(L"a.lzh")),
            0);
}

TEST(CommandEntry, WildcardArchiveListsEachFollowedByEmptyLine) {
  TempDir dir;
  dir.write(L"a.lzh", kEmptyArchive);
  dir.write(L"b.lzh", kEmptyArchive);
  EngineDll dll;
  std::wstring log;
  EXPECT_EQ(dll.RunW(L"-gm1 l " + dir.file(L"*.lzh"), &log), 0);
  // Archives holding just the end mark list nothing, so only the line end after each of the two
  // matches is left.
  EXPECT_EQ(log, L"\r\n\r\n");
}

// Copies the test program under another name (in a folder of its own: names
// differ in case only) with the engine's folder on the path.
std::wstring CopySelfAs(const TempDir& dir, const std::wstring& sub, const std::wstring& name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder = dir.file(sub);
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring copy = folder + L"\\" + name;
  CopyFileW(self, copy.c_str(), FALSE);
  std::wstring bin(self);
  // Cuts at the last backslash: C:\bin\t.exe becomes C:\bin.
  bin.resize(bin.find_last_of(L'\\'));
  // Child processes inherit this PATH. _wgetenv reads the C runtime's own copy, which this call
  // does not change, so repeated calls do not pile up folders. PATH must exist, as a null result
  // cannot be appended.
  SetEnvironmentVariableW(L"PATH", (bin + L";" + _wgetenv(L"PATH")).c_str());
  return copy;
}

TEST(EngineSettings, OldLogListEndsLinesWithLineFeedOnly) {
  // Must be set before the children start. The entry is lower case, yet it applies to OLDLOG.EXE.
  ovtest::SetEngineString(L"OVLZH32\\UseOldLogList", L"0", L"oldlog");
  TempDir dir;
  std::string listed, plain;
  ASSERT_EQ(ovtest::RunAndCapture(L"\"" + CopySelfAs(dir, L"1", L"OLDLOG.EXE") + L"\" --engine-run -gm1", &listed), 0);
  ASSERT_EQ(ovtest::RunAndCapture(L"\"" + CopySelfAs(dir, L"2", L"OTHER.EXE") + L"\" --engine-run -gm1", &plain), 0);
  // rfind with position 0 tests for a prefix. 32793 is 0x8019 in decimal, and the child prints
  // line ends as visible marks.
  EXPECT_EQ(listed.rfind("32793 <LF>Must specify a LZH archive. (on GetCommand)<LF>", 0), 0u) << listed;
  EXPECT_EQ(plain.rfind("32793 <CR><LF>Must specify a LZH archive. (on GetCommand)<CR><LF>", 0), 0u) << plain;
}

TEST(CommandEntry, ThreadPriorityRestoredAfterTheCall) {
  TempDir dir;
  dir.write(L"a.lzh", kEmptyArchive);
  EngineDll dll;
  // Differs from the normal priority, so a call that merely reset the thread to normal would be
  // caught.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_EQ(dll.RunW(L"-gm1 -jtp2 l " + dir.file(L"a.lzh")), 0);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
  // The priority must come back on the failing path too.
  EXPECT_EQ(dll.RunW(L"-gm1 -jtp-15 l " + dir.file(L"missing.lzh")), 0x8029);
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
  // Later tests run on this same thread.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
}

TEST(EngineSettings, VersionListMatchesUpperCaseProgramNameOnly) {
  ovtest::SetEngineString(L"OVLZH32\\Version", L"0", L"ABC,300");
  ovtest::SetEngineString(L"OVLZH32\\Version", L"1", L"XYZ,0");
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  TempDir dir;
  int n = 0;
  for (const wchar_t* name : {L"ABC.EXE", L"abc.exe", L"XYZ.EXE"}) {
    // A numbered folder per copy keeps ABC.EXE and abc.exe apart, since Windows file names ignore
    // case by default.
    std::wstring sub = dir.file(std::to_wstring(++n));
    CreateDirectoryW(sub.c_str(), nullptr);
    std::wstring copy = sub + L"\\" + name;
    ASSERT_TRUE(CopyFileW(self, copy.c_str(), FALSE));
    // The child finds the engine through the test folder on its path.
    std::wstring bin(self);
    bin.resize(bin.find_last_of(L'\\'));
    SetEnvironmentVariableW(L"PATH", (bin + L";" + _wgetenv(L"PATH")).c_str());
    std::string out;
    EXPECT_EQ(ovtest::RunAndCapture(L"\"" + copy + L"\" --engine-version", &out), 0);
    // Only ABC.EXE gets its listed 300. abc.exe misses the entry by case, and XYZ.EXE is listed
    // with 0, which leaves the usual 267.
    std::string want = std::wstring(name) == L"ABC.EXE" ? "300" : "267";
    EXPECT_EQ(out.substr(0, 3), want) << ovtest::Utf8(name);
  }
}

}  // namespace
